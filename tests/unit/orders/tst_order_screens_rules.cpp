#include "features/orders/domain/departure_wait.h"
#include "features/orders/domain/line_edit.h"
#include "features/orders/domain/order_texts.h"

#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(orvenna::WaitLevel)
Q_DECLARE_METATYPE(std::chrono::milliseconds)

// The rules behind the dining room's order entry and outgoing screens.
class TestOrderScreensRules : public QObject {
    Q_OBJECT

private slots:
    void waitLevel_data();
    void waitLevel();
    void lineEditRebuildsTheChanges();
    void dishCount_data();
    void dishCount();
    void dishesOfAWholeOrder();
};

void TestOrderScreensRules::dishCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("one") << 1 << u"1 piatto"_s;
    QTest::newRow("two") << 2 << u"2 piatti"_s;
    QTest::newRow("none") << 0 << u"0 piatti"_s;
    QTest::newRow("eleven") << 11 << u"11 piatti"_s;
}

void TestOrderScreensRules::dishCount()
{
    QFETCH(int, count);
    QFETCH(QString, text);
    QCOMPARE(dishCountText(count), text);
}

void TestOrderScreensRules::dishesOfAWholeOrder()
{
    Order order;
    QCOMPARE(dishesSummary(order), QString());
    order.items = {OrderItem{.itemNameSnapshot = u"Carbonara"_s, .quantity = 2},
        OrderItem{.itemNameSnapshot = u"Tiramisù"_s, .quantity = 1}};
    QCOMPARE(dishesSummary(order), u"2× Carbonara · 1× Tiramisù"_s);
}

void TestOrderScreensRules::waitLevel_data()
{
    QTest::addColumn<std::chrono::milliseconds>("elapsed");
    QTest::addColumn<int>("warning");
    QTest::addColumn<int>("danger");
    QTest::addColumn<WaitLevel>("level");
    QTest::newRow("2:59 of 3/6") << std::chrono::milliseconds(2min + 59s) << 3 << 6 << WaitLevel::onTime;
    QTest::newRow("3:00 of 3/6") << std::chrono::milliseconds(3min) << 3 << 6 << WaitLevel::warning;
    QTest::newRow("5:59 of 3/6") << std::chrono::milliseconds(5min + 59s) << 3 << 6 << WaitLevel::warning;
    QTest::newRow("6:00 of 3/6") << std::chrono::milliseconds(6min) << 3 << 6 << WaitLevel::late;
    QTest::newRow("7:00 of 10/5, red first") << std::chrono::milliseconds(7min) << 10 << 5 << WaitLevel::late;
    QTest::newRow("4:00 of 10/5") << std::chrono::milliseconds(4min) << 10 << 5 << WaitLevel::onTime;
    QTest::newRow("clock behind the server") << std::chrono::milliseconds(-30s) << 3 << 6 << WaitLevel::onTime;
}

void TestOrderScreensRules::waitLevel()
{
    QFETCH(std::chrono::milliseconds, elapsed);
    QFETCH(int, warning);
    QFETCH(int, danger);
    QFETCH(WaitLevel, level);
    QCOMPARE(waitLevelOf(elapsed, warning, danger), level);
}

void TestOrderScreensRules::lineEditRebuildsTheChanges()
{
    DraftLine line;
    line.menuItem.name = u"Pizza margherita"_s;
    line.menuItem.price = 8.0;
    line.quantity = 2;
    line.notes = u"ben cotta"_s;
    line.modifications = {{u"REMOVE"_s, u"basilico"_s, 0.0, 2}, {u"ADD"_s, u"bufala"_s, 1.5, 1},
        {u"NOTE"_s, u"tagliata"_s, 0.0, 2}, {u"VARIANT"_s, u"bianca"_s, 0.0, 2}};

    LineEdit edit = LineEdit::of(line);
    QCOMPARE(edit.removals, u"basilico"_s);
    QCOMPARE(edit.additions, u"bufala"_s);
    QCOMPARE(edit.variants, u"tagliata, bianca"_s);

    // Empty entries and blanks around the words are dropped; notes become variants and
    // every change now covers the new quantity at no extra price.
    edit.quantity = 3;
    edit.removals = u"a,, b "_s;
    edit.notes = u" senza fretta "_s;
    const DraftLine edited = edit.appliedTo(line);
    const QList<OrderModification> expected{{u"REMOVE"_s, u"a"_s, 0.0, 3}, {u"REMOVE"_s, u"b"_s, 0.0, 3},
        {u"ADD"_s, u"bufala"_s, 0.0, 3}, {u"VARIANT"_s, u"tagliata"_s, 0.0, 3}, {u"VARIANT"_s, u"bianca"_s, 0.0, 3}};
    QCOMPARE(edited.modifications, expected);
    QCOMPARE(edited.quantity, 3);
    QCOMPARE(edited.notes, u" senza fretta "_s);
    QCOMPARE(edited.total(), 24.0);
}

QTEST_GUILESS_MAIN(TestOrderScreensRules)
#include "tst_order_screens_rules.moc"
