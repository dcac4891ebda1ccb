#include "task_failure.h"

#include "core/errors/app_exception.h"
#include "data/local/app_database.h"
#include "data/sync/order_sender.h"
#include "features/orders/application/order_draft_controller.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

MenuItem dish(const QString &id, double price = 10.0)
{
    return {.id = id, .restaurantId = u"r"_s, .categoryId = u"c"_s, .name = u"Piatto "_s + id, .price = price};
}

OrderModification change(const QString &type, double price)
{
    return {.type = type, .value = u"x"_s, .priceModifier = price};
}

// Lines written as "a2 b1:senza sale": dish id, quantity, optional note.
QList<DraftLine> lines(const QString &text)
{
    QList<DraftLine> out;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        const QString dishPart = word.section(u':', 0, 0);
        out.append(DraftLine{
            .menuItem = dish(dishPart.left(1)), .quantity = dishPart.mid(1).toInt(), .notes = word.section(u':', 1)});
    }
    return out;
}

QString text(const QList<DraftLine> &lines)
{
    QStringList words;
    for (const DraftLine &line : lines)
        words.append(line.menuItem.id + QString::number(line.quantity)
            + (line.notes.isEmpty() ? QString() : u":"_s + line.notes));
    return words.join(u' ');
}

// Opened by the test when it is done with the draft.
class Gate : public QObject {
    Q_OBJECT

signals:
    void opened();
};

// Accepts every order, but only once `release` opens, so that the draft can change
// while an order is on its way.
class HeldSender : public OrderSender {
public:
    Gate release;

    QCoro::Task<QJsonObject> createOrder(QString, QString, int, QString, QList<QJsonObject> items, QString) override
    {
        sentItems = items;
        co_await qCoro(&release, &Gate::opened);
        co_return QJsonObject{{u"order_id"_s, u"o1"_s}, {u"order_number"_s, 7}};
    }

    QList<QJsonObject> sentItems;
};

// Answers every order with one failure.
class FailingSender : public OrderSender {
public:
    explicit FailingSender(QString code)
        : m_code(std::move(code))
    {
    }

    QCoro::Task<QJsonObject> createOrder(QString, QString, int, QString, QList<QJsonObject>, QString) override
    {
        // After a turn of the event loop, as a reply would come.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        throw AppException(m_code, u"non riuscito"_s);
    }

private:
    QString m_code;
};

} // namespace

class TestOrderDraft : public QObject {
    Q_OBJECT

private slots:
    void initialDraft();
    void addItemMergesOnlyPlainLines();
    void addLineNeverMerges();
    void outOfRangeIndexesDoNothing_data();
    void outOfRangeIndexesDoNothing();
    void covers_data();
    void covers();
    void selectAndClearTable();
    void clearResetsEverything();
    void linePrices();
    void orderItemJson_data();
    void orderItemJson();
    void copyWithClearTableWins();
    void afterSending_data();
    void afterSending();
    void dishAddedDuringSendIsKept();
    void aFailedSendQueuesOrThrows_data();
    void aFailedSendQueuesOrThrows();
};

void TestOrderDraft::initialDraft()
{
    const OrderDraft draft;
    QVERIFY(!draft.tableId && !draft.tableNumber);
    QCOMPARE(draft.covers, 2);
    QVERIFY(draft.notes.isEmpty() && draft.lines.isEmpty());
    QVERIFY(!draft.isReady());
}

void TestOrderDraft::addItemMergesOnlyPlainLines()
{
    OrderDraftController controller(nullptr, nullptr);
    QSignalSpy changed(&controller, &OrderDraftController::draftChanged);

    controller.addItem(dish(u"a"_s));
    controller.addItem(dish(u"a"_s));
    QCOMPARE(controller.draft().lines.size(), 1);
    QCOMPARE(controller.draft().lines[0].quantity, 2);

    controller.updateLine(0, controller.draft().lines[0].copyWith(2, u"senza sale"_s));
    controller.addItem(dish(u"a"_s));
    QCOMPARE(controller.draft().lines.size(), 2);
    QCOMPARE(controller.draft().lines[1].quantity, 1);
    QCOMPARE(controller.draft().itemCount(), 3);
    QCOMPARE(changed.count(), 4);
}

void TestOrderDraft::addLineNeverMerges()
{
    OrderDraftController controller(nullptr, nullptr);
    controller.addLine(DraftLine{.menuItem = dish(u"a"_s)});
    controller.addLine(DraftLine{.menuItem = dish(u"a"_s)});
    QCOMPARE(controller.draft().lines.size(), 2);
}

void TestOrderDraft::outOfRangeIndexesDoNothing_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("equal to size") << 2;
    QTest::newRow("negative") << -1;
}

void TestOrderDraft::outOfRangeIndexesDoNothing()
{
    QFETCH(int, index);
    OrderDraftController controller(nullptr, nullptr);
    controller.addItem(dish(u"a"_s));
    controller.addItem(dish(u"b"_s));
    QSignalSpy changed(&controller, &OrderDraftController::draftChanged);

    controller.updateLine(index, DraftLine{.menuItem = dish(u"z"_s)});
    controller.removeLine(index);
    QCOMPARE(controller.draft().lines.size(), 2);
    QCOMPARE(controller.draft().lines[1].menuItem.id, u"b"_s);
    QCOMPARE(changed.count(), 0);

    controller.removeLine(0);
    QCOMPARE(controller.draft().lines.size(), 1);
    QCOMPARE(controller.draft().lines[0].menuItem.id, u"b"_s);
}

void TestOrderDraft::covers_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("kept");

    QTest::newRow("too many") << 150 << 100;
    QTest::newRow("negative") << -1 << 0;
    QTest::newRow("ordinary") << 7 << 7;
}

void TestOrderDraft::covers()
{
    QFETCH(int, requested);
    QFETCH(int, kept);
    OrderDraftController controller(nullptr, nullptr);
    controller.setCovers(requested);
    QCOMPARE(controller.draft().covers, kept);
}

void TestOrderDraft::selectAndClearTable()
{
    OrderDraftController controller(nullptr, nullptr);
    controller.setCovers(3);
    controller.setNotes(u"  allergia  "_s);
    controller.selectTable(u"t6"_s, 6, 6);
    QCOMPARE(controller.draft().tableId, std::optional(u"t6"_s));
    QCOMPARE(controller.draft().tableNumber, std::optional(6));
    QCOMPARE(controller.draft().covers, 6); // the table's capacity replaces the choice
    controller.addItem(dish(u"a"_s));
    QVERIFY(controller.draft().isReady());

    controller.clearTable();
    QVERIFY(!controller.draft().tableId && !controller.draft().tableNumber);
    QCOMPARE(controller.draft().notes, u"  allergia  "_s);
    QCOMPARE(controller.draft().lines.size(), 1);
    QVERIFY(!controller.draft().isReady());
}

void TestOrderDraft::clearResetsEverything()
{
    OrderDraftController controller(nullptr, nullptr);
    controller.selectTable(u"t"_s, 1, 4);
    controller.addItem(dish(u"a"_s));
    controller.setNotes(u"x"_s);
    controller.clear();
    QVERIFY(!controller.draft().tableId);
    QCOMPARE(controller.draft().covers, 2);
    QVERIFY(controller.draft().notes.isEmpty() && controller.draft().lines.isEmpty());
}

void TestOrderDraft::linePrices()
{
    const DraftLine line{.menuItem = dish(u"a"_s, 10.0),
        .quantity = 3,
        .modifications = {change(u"ADD"_s, 1.5), change(u"REMOVE"_s, -0.5)}};
    QCOMPARE(line.unitPrice(), 11.0);
    QCOMPARE(line.total(), 33.0);

    const OrderDraft draft{.lines = {line, DraftLine{.menuItem = dish(u"b"_s, 4.5), .quantity = 2}}};
    QCOMPARE(draft.total(), 42.0);
    QCOMPARE(draft.itemCount(), 5);
}

void TestOrderDraft::orderItemJson_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<bool>("hasNotes");
    QTest::addColumn<QString>("sent");

    QTest::newRow("blank note left out") << u"   "_s << false << QString();
    QTest::newRow("note trimmed") << u"  ben caldo  "_s << true << u"ben caldo"_s;
    QTest::newRow("no note") << QString() << false << QString();
}

void TestOrderDraft::orderItemJson()
{
    QFETCH(QString, notes);
    QFETCH(bool, hasNotes);
    QFETCH(QString, sent);
    const DraftLine line{.menuItem = dish(u"m1"_s), .quantity = 2, .notes = notes};
    const QJsonObject json = line.toOrderItemJson();
    QCOMPARE(json.value(u"menu_item_id"_s).toString(), u"m1"_s);
    QCOMPARE(json.value(u"quantity"_s).toInt(), 2);
    QVERIFY(json.value(u"modifications"_s).isArray()); // present even when empty
    QCOMPARE(json.contains(u"notes"_s), hasNotes);
    QCOMPARE(json.value(u"notes"_s).toString(), sent);
}

void TestOrderDraft::copyWithClearTableWins()
{
    const OrderDraft draft{.tableId = u"t"_s, .tableNumber = 3};
    const OrderDraft cleared = draft.copyWith({.tableId = u"u"_s, .tableNumber = 4, .covers = 5, .clearTable = true});
    QVERIFY(!cleared.tableId && !cleared.tableNumber);
    QCOMPARE(cleared.covers, 5);
}

void TestOrderDraft::afterSending_data()
{
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("left");

    QTest::newRow("nothing added") << u"a1 b2"_s << u"a1 b2"_s << QString();
    QTest::newRow("dish added") << u"a1"_s << u"a1 b1"_s << u"b1"_s;
    QTest::newRow("same dish added, merged") << u"a2"_s << u"a3"_s << u"a1"_s;
    QTest::newRow("line edited meanwhile") << u"a1"_s << u"a1:piccante"_s << u"a1:piccante"_s;
    QTest::newRow("line removed meanwhile") << u"a1 b1"_s << u"b1"_s << QString();
    QTest::newRow("twin lines, one sent") << u"a1:x"_s << u"a1:x a1:x"_s << u"a1:x"_s;
}

void TestOrderDraft::afterSending()
{
    QFETCH(QString, sent);
    QFETCH(QString, now);
    QFETCH(QString, left);
    const OrderDraft snapshot{.tableId = u"t"_s, .tableNumber = 4, .covers = 3, .notes = u"n"_s, .lines = lines(sent)};
    const OrderDraft after = snapshot.copyWith({.lines = lines(now)}).afterSending(snapshot);
    QCOMPARE(text(after.lines), left);
    if (left.isEmpty()) {
        QVERIFY(!after.tableId); // a fresh draft
        QCOMPARE(after.covers, 2);
    } else {
        QCOMPARE(after.tableId, std::optional(u"t"_s));
        QCOMPARE(after.covers, 3);
        QVERIFY(after.notes.isEmpty()); // the note left with the order
    }
}

void TestOrderDraft::dishAddedDuringSendIsKept()
{
    const auto sender = std::make_shared<HeldSender>();
    OrderDraftController controller(sender, nullptr);
    controller.selectTable(u"t"_s, 4, 2);
    controller.addItem(dish(u"a"_s));

    QCoro::Task<SubmitResult> submit = controller.submit(u"r"_s);
    QCOMPARE(sender->sentItems.size(), 1); // on its way
    controller.addItem(dish(u"b"_s));
    QTimer::singleShot(0, &sender->release, &Gate::opened);
    const SubmitResult result = QCoro::waitFor(std::move(submit));

    QVERIFY(!result.queued);
    QCOMPARE(result.orderNumber, std::optional(7));
    QCOMPARE(text(controller.draft().lines), u"b1"_s);
    QCOMPARE(controller.draft().tableId, std::optional(u"t"_s));
}

void TestOrderDraft::aFailedSendQueuesOrThrows_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("queued");
    QTest::addColumn<SubmitResult::Waiting>("waiting");

    QTest::newRow("no answer: offline") << u"NETWORK"_s << true << SubmitResult::Waiting::offline;
    QTest::newRow("a 503") << u"SERVER"_s << true << SubmitResult::Waiting::serverFailing;
    QTest::newRow("a 429") << u"RATE_LIMITED"_s << true << SubmitResult::Waiting::serverFailing;
    QTest::newRow("the server's own failure") << u"INTERNAL_ERROR"_s << true << SubmitResult::Waiting::serverFailing;
    QTest::newRow("a refusal is not queued") << u"VALIDATION_ERROR"_s << false << SubmitResult::Waiting::offline;
}

void TestOrderDraft::aFailedSendQueuesOrThrows()
{
    QFETCH(QString, code);
    QFETCH(bool, queued);
    QFETCH(SubmitResult::Waiting, waiting);
    QTemporaryDir folder;
    const auto database = std::make_shared<AppDatabase>(folder.filePath(QString(AppDatabase::fileName)));
    OrderDraftController controller(std::make_shared<FailingSender>(code), database);
    controller.selectTable(u"t"_s, 4, 2);
    controller.addItem(dish(u"a"_s));

    std::optional<SubmitResult> result;
    const auto submitted = [&]() -> QCoro::Task<> { result = co_await controller.submit(u"r"_s); };
    const std::optional<AppException> failure = QCoro::waitFor(failureOf(submitted()));
    QCOMPARE(result.has_value(), queued);
    QCOMPARE(failure ? failure->code() : QString(), queued ? QString() : code);
    QCOMPARE(QCoro::waitFor(database->pendingFor(u"r"_s)).size(), queued ? 1 : 0);
    if (result) {
        QVERIFY(result->queued);
        QCOMPARE(result->waiting, waiting);
        QVERIFY(controller.draft().lines.isEmpty());
    } else {
        QCOMPARE(text(controller.draft().lines), u"a1"_s); // kept for another try
    }
}

QTEST_GUILESS_MAIN(TestOrderDraft)
#include "tst_order_draft.moc"
