#include "features/kitchen/domain/course_firings.h"
#include "features/kitchen/domain/order_speech.h"
#include "features/kitchen/domain/recall_window.h"

#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

OrderItem line(const QString &id, const QString &name, Course course, bool held, int quantity = 1)
{
    return {.id = id, .itemNameSnapshot = name, .quantity = quantity, .course = course, .held = held};
}

Order tableFive(const QList<OrderItem> &items)
{
    return {.id = u"o1"_s, .orderNumber = 12, .covers = 2, .items = items, .tableNumber = 5};
}

Order outAt(const QString &id, const QDateTime &since, OrderStatus status = OrderStatus::outForDelivery)
{
    return {.id = id, .status = status, .outgoingSince = since};
}

} // namespace

// What the board says when a course is fired, reads of a waiting one, and which orders
// «Richiama» still offers.
class TestCourseFirings : public QObject {
    Q_OBJECT

private slots:
    void firedLinesAreAnnouncedOnce();
    void waitingCourseIsReadApart();
    void recallWindow_data();
    void recallWindow();
};

void TestCourseFirings::firedLinesAreAnnouncedOnce()
{
    CourseFirings firings;
    const OrderItem primo = line(u"a"_s, u"Carbonara"_s, Course::primi, false);
    // The board opens on lines already waiting: nothing to say yet.
    QCOMPARE(firings.firedIn({tableFive({primo, line(u"b"_s, u"Tagliata"_s, Course::secondi, true, 2),
                 line(u"c"_s, u"Tiramisù"_s, Course::dolci, true)})}),
        QString());
    QCOMPARE(firings.firedIn({tableFive({primo, line(u"b"_s, u"Tagliata"_s, Course::secondi, false, 2),
                 line(u"c"_s, u"Tiramisù"_s, Course::dolci, true)})}),
        u"Tavolo 5, marciano i secondi: 2 Tagliata."_s);
    // Said once: the next list, with nothing new fired, says nothing.
    QCOMPARE(firings.firedIn({tableFive({primo, line(u"b"_s, u"Tagliata"_s, Course::secondi, false, 2),
                 line(u"c"_s, u"Tiramisù"_s, Course::dolci, true)})}),
        QString());
    // A new order's lines are its arrival, not a firing.
    Order other = tableFive({line(u"d"_s, u"Bruschetta"_s, Course::antipasti, false)});
    other.id = u"o2"_s;
    QCOMPARE(firings.firedIn({other}), QString());
}

void TestCourseFirings::waitingCourseIsReadApart()
{
    const Order order = tableFive({line(u"a"_s, u"Carbonara"_s, Course::primi, false),
        line(u"b"_s, u"Tagliata"_s, Course::secondi, true, 2)});
    QCOMPARE(orderSpeech(order, {{u"glutine"_s, u"Glutine"_s}}),
        u"Ordine numero 12, tavolo 5, 2 coperti. 1 Carbonara. In attesa: 2 Tagliata. "
        u"Attenzione, allergeni: glutine. "_s);
}

void TestCourseFirings::recallWindow_data()
{
    QTest::addColumn<QList<Order>>("orders");
    QTest::addColumn<QStringList>("recallable");
    const QDateTime now(QDate(2026, 12, 18), QTime(21, 30));
    QTest::newRow("the latest out first")
        << QList<Order>{outAt(u"early"_s, now.addSecs(-600)), outAt(u"late"_s, now.addSecs(-60))}
        << QStringList{u"late"_s, u"early"_s};
    QTest::newRow("just inside the 15 minutes") << QList<Order>{outAt(u"o"_s, now.addSecs(-kRecallWindowSeconds + 1))}
                                                << QStringList{u"o"_s};
    QTest::newRow("15 minutes on, too late") << QList<Order>{outAt(u"o"_s, now.addSecs(-kRecallWindowSeconds))}
                                             << QStringList{};
    QTest::newRow("not at the pass") << QList<Order>{outAt(u"o"_s, now, OrderStatus::inPreparation)} << QStringList{};
}

void TestCourseFirings::recallWindow()
{
    QFETCH(QList<Order>, orders);
    QFETCH(QStringList, recallable);
    const QDateTime now(QDate(2026, 12, 18), QTime(21, 30));
    QStringList ids;
    for (const Order &order : recallableOrders(orders, now))
        ids.append(order.id);
    QCOMPARE(ids, recallable);
    for (const Order &order : orders)
        QCOMPARE(recallableAt(order, now), recallable.contains(order.id));
}

QTEST_GUILESS_MAIN(TestCourseFirings)
#include "tst_course_firings.moc"
