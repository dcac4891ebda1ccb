#include "scripted_connectivity.h"

#include "core/errors/app_exception.h"
#include "data/local/operation_payload.h"
#include "data/sync/sync_service.h"
#include "task_failure.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

using namespace orvenna;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

struct SentOrder {
    QString restaurantId;
    QString tableId;
    int covers;
    QString notes;
    QList<QJsonObject> items;
    QString idempotencyKey;
};

// Accepts every order except those scripted to fail with a given code. Each send
// takes a short while, so runs started together really overlap.
class ScriptedSender : public OrderSender {
public:
    QCoro::Task<QJsonObject> createOrder(QString restaurantId, QString tableId, int covers, QString notes,
        QList<QJsonObject> items, QString idempotencyKey) override
    {
        sent.append({restaurantId, tableId, covers, notes, items, idempotencyKey});
        co_await QCoro::sleepFor(5ms);
        if (const auto code = failures.value(idempotencyKey); !code.isEmpty())
            throw AppException(code, u"Rifiutato: "_s + code);
        co_return QJsonObject{{"id"_L1, u"order-"_s + idempotencyKey}};
    }

    QHash<QString, QString> failures;
    QList<SentOrder> sent;
};

} // namespace

class TestSyncService : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_dir.emplace();
        m_database = std::make_shared<AppDatabase>(m_dir->filePath(u"queue.sqlite"_s));
        m_sender = std::make_shared<ScriptedSender>();
        m_connectivity = std::make_shared<ScriptedConnectivity>();
        m_service.emplace(m_database, m_sender, m_connectivity);
    }

    void cleanup()
    {
        m_service.reset();
        m_database.reset();
    }

    void sendsRowsOldestFirstWithTheirKeys()
    {
        const QJsonObject item{{"menu_item_id"_L1, u"m1"_s}, {"quantity"_L1, 2}, {"modifications"_L1, QJsonArray()}};
        queue(u"k1"_s, u"r1"_s, createOrderPayload(u"t1"_s, 4, u"senza glutine"_s, {item}, u"k1"_s));
        queue(u"k2"_s, u"r1"_s, createOrderPayload(u"t2"_s, 2, {}, {}, u"k2"_s));

        const SyncReport report = QCoro::waitFor(m_service->sync(u"r1"_s));

        QCOMPARE(report.sent, 2);
        QCOMPARE(report.remaining, 0);
        QCOMPARE(report.failed, 0);
        QVERIFY(!report.lastFailure);
        QCOMPARE(sentKeys(), QStringList({u"k1"_s, u"k2"_s}));
        const SentOrder &first = m_sender->sent.first();
        QCOMPARE(first.restaurantId, u"r1"_s);
        QCOMPARE(first.tableId, u"t1"_s);
        QCOMPARE(first.covers, 4);
        QCOMPARE(first.notes, u"senza glutine"_s);
        QCOMPARE(first.items, QList<QJsonObject>({item}));
        QVERIFY(QCoro::waitFor(m_database->pendingFor(u"r1"_s)).isEmpty());
    }

    void refusalIsCountedAndRunGoesOn()
    {
        queue(u"k1"_s, u"r1"_s, createOrderPayload(u"t1"_s, 2, {}, {}, u"k1"_s));
        queue(u"k2"_s, u"r1"_s, createOrderPayload(u"t1"_s, 2, {}, {}, u"k2"_s));
        m_sender->failures.insert(u"k1"_s, u"MENU_ITEM_UNAVAILABLE"_s);

        const SyncReport report = QCoro::waitFor(m_service->sync(u"r1"_s));

        QCOMPARE(report.sent, 1);
        QCOMPARE(report.remaining, 1);
        QCOMPARE(report.failed, 1);
        QVERIFY(report.lastFailure);
        const auto refused = QCoro::waitFor(m_database->operation(u"k1"_s));
        QVERIFY(refused);
        QCOMPARE(refused->attempts, 1);
        QCOMPARE(refused->status, u"pending"_s);
        QCOMPARE(refused->lastError, u"Rifiutato: MENU_ITEM_UNAVAILABLE"_s);
        QVERIFY(!QCoro::waitFor(m_database->operation(u"k2"_s)));
    }

    void fifthRefusalGivesUp()
    {
        queue(u"k1"_s, u"r1"_s, createOrderPayload(u"t1"_s, 2, {}, {}, u"k1"_s));
        for (int i = 0; i < maxFailedAttempts - 1; ++i)
            QCoro::waitFor(m_database->incrementAttempts(u"k1"_s, u"prima"_s));
        m_sender->failures.insert(u"k1"_s, u"VALIDATION_ERROR"_s);

        QCOMPARE(QCoro::waitFor(m_service->sync(u"r1"_s)).failed, 1);
        const auto row = QCoro::waitFor(m_database->operation(u"k1"_s));
        QVERIFY(row);
        QCOMPARE(row->attempts, maxFailedAttempts);
        QCOMPARE(row->status, u"failed"_s);

        m_sender->sent.clear();
        QCOMPARE(QCoro::waitFor(m_service->sync(u"r1"_s)).failed, 0);
        QVERIFY(m_sender->sent.isEmpty());
    }

    // No reply, a failing server and a rate limit may all pass: never held against a row.
    void passingFailureEndsRunUncounted_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("no connection") << u"NETWORK"_s;
        QTest::newRow("5xx") << u"SERVER"_s;
        QTest::newRow("server function failed") << u"INTERNAL_ERROR"_s;
        QTest::newRow("database failed") << u"DB_ERROR"_s;
        QTest::newRow("429") << u"RATE_LIMITED"_s;
    }

    void passingFailureEndsRunUncounted()
    {
        QFETCH(QString, code);
        queue(u"k1"_s, u"r1"_s, createOrderPayload(u"t1"_s, 2, {}, {}, u"k1"_s));
        queue(u"k2"_s, u"r1"_s, createOrderPayload(u"t1"_s, 2, {}, {}, u"k2"_s));
        m_sender->failures.insert(u"k1"_s, code);

        const SyncReport report = QCoro::waitFor(m_service->sync(u"r1"_s));

        QCOMPARE(report.sent, 0);
        QCOMPARE(report.failed, 0);
        QCOMPARE(report.remaining, 2);
        QCOMPARE(sentKeys(), QStringList({u"k1"_s}));
        const QList<PendingOperation> rows = QCoro::waitFor(m_database->pendingFor(u"r1"_s));
        QCOMPARE(rows.size(), 2);
        for (const PendingOperation &row : rows) {
            QCOMPARE(row.attempts, 0);
            QVERIFY(!row.lastError);
        }
    }

    void offlineRunTouchesNothing()
    {
        m_connectivity->kinds = {ConnectionKind::none};
        QVERIFY(!m_service->isOnline());

        const SyncReport report = QCoro::waitFor(m_service->sync(u"r1"_s));

        QCOMPARE(report.sent, 0);
        QCOMPARE(report.failed, 0);
        QVERIFY(!report.lastFailure);
        QVERIFY(!QFileInfo::exists(m_database->filePath()));
    }

    void unreadableRowIsCountedNotSent_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("error");
        const QString valid = uR"({"table_id":"t1","covers":2,"notes":"","items":[],"idempotency_key":"k1"})"_s;
        QTest::newRow("no key") << u"create_order"_s << uR"({"table_id":"t1","items":[]})"_s << u"idempotency_key"_s;
        QTest::newRow("no table") << u"create_order"_s << uR"({"items":[],"idempotency_key":"k1"})"_s << u"table_id"_s;
        QTest::newRow("items not a list")
            << u"create_order"_s << uR"({"table_id":"t1","items":{},"idempotency_key":"k1"})"_s << u"items"_s;
        QTest::newRow("not json") << u"create_order"_s << u"{table"_s << u"payload"_s;
        QTest::newRow("not an object") << u"create_order"_s << u"[1]"_s << u"payload"_s;
        QTest::newRow("unknown type") << u"update_order"_s << valid
                                      << u"Operazione offline non supportata: update_order"_s;
    }

    void unreadableRowIsCountedNotSent()
    {
        QFETCH(QString, type);
        QFETCH(QString, payload);
        QFETCH(QString, error);
        QCoro::waitFor(m_database->enqueueOperation(u"k1"_s, u"r1"_s, type, {}));
        QCoro::waitFor(m_database->run<void>([payload](QSqlDatabase &db) {
            QSqlQuery query(db);
            query.prepare(u"UPDATE pending_operations SET payload = ?"_s);
            query.addBindValue(payload);
            query.exec();
        }));

        const SyncReport report = QCoro::waitFor(m_service->sync(u"r1"_s));

        QCOMPARE(report.failed, 1);
        QVERIFY(m_sender->sent.isEmpty());
        const auto row = QCoro::waitFor(m_database->operation(u"k1"_s));
        QVERIFY(row && row->lastError);
        QVERIFY2(row->lastError->contains(error), qPrintable(*row->lastError));
        QCOMPARE(row->attempts, 1);
    }

    void missingCoversAndNotesTakeDefaults()
    {
        QCoro::waitFor(m_database->enqueueOperation(u"k1"_s, u"r1"_s, u"create_order"_s,
            QJsonObject{{"table_id"_L1, u"t1"_s}, {"covers"_L1, QJsonValue::Null}, {"items"_L1, QJsonArray()},
                {"idempotency_key"_L1, u"k1"_s}}));
        QCOMPARE(QCoro::waitFor(m_service->sync(u"r1"_s)).sent, 1);
        QCOMPARE(m_sender->sent.first().covers, 0);
        QCOMPARE(m_sender->sent.first().notes, QString());
    }

    void otherRestaurantsRowsStay()
    {
        queue(u"k1"_s, u"r1"_s, createOrderPayload(u"t1"_s, 2, {}, {}, u"k1"_s));
        queue(u"k2"_s, u"r2"_s, createOrderPayload(u"t1"_s, 2, {}, {}, u"k2"_s));

        QCOMPARE(QCoro::waitFor(m_service->sync(u"r1"_s)).sent, 1);

        QCOMPARE(sentKeys(), QStringList({u"k1"_s}));
        QVERIFY(QCoro::waitFor(m_database->operation(u"k2"_s)));
    }

    void runsStartedTogetherSendEachRowOnce()
    {
        for (const QString &key : {u"k1"_s, u"k2"_s, u"k3"_s})
            queue(key, u"r1"_s, createOrderPayload(u"t1"_s, 2, {}, {}, key));
        m_sender->failures.insert(u"k2"_s, u"FORBIDDEN"_s);

        auto first = m_service->sync(u"r1"_s);
        auto second = m_service->sync(u"r1"_s);
        const SyncReport a = QCoro::waitFor(first);
        const SyncReport b = QCoro::waitFor(second);

        QCOMPARE(a.sent + b.sent, 2);
        // Each run tried the refused row once: two refusals, each counted once.
        QCOMPARE(a.failed, 1);
        QCOMPARE(b.failed, 1);
        QCOMPARE(sentKeys(), QStringList({u"k1"_s, u"k2"_s, u"k3"_s, u"k2"_s}));
        QCOMPARE(QCoro::waitFor(m_database->operation(u"k2"_s))->attempts, 2);
    }

    void databaseFailureEndsRunAndFreesTheTurn()
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"prepare"_s);
            db.setDatabaseName(m_database->filePath());
            QVERIFY(db.open());
            QSqlQuery(db).exec(u"PRAGMA user_version = 7"_s);
            db.close();
        }
        QSqlDatabase::removeDatabase(u"prepare"_s);

        // The second run only starts once the first has given its turn back.
        for (int i = 0; i < 2; ++i) {
            const auto failure = QCoro::waitFor(failureOf(m_service->sync(u"r1"_s)));
            QVERIFY(failure);
            QCOMPARE(failure->code(), u"LOCAL_DATABASE_ERROR"_s);
        }
    }

private:
    void queue(const QString &id, const QString &restaurantId, const QJsonObject &payload)
    {
        QCoro::waitFor(m_database->enqueueOperation(id, restaurantId, u"create_order"_s, payload));
    }

    QStringList sentKeys() const
    {
        QStringList keys;
        for (const SentOrder &order : m_sender->sent)
            keys.append(order.idempotencyKey);
        return keys;
    }

    std::optional<QTemporaryDir> m_dir;
    std::shared_ptr<AppDatabase> m_database;
    std::shared_ptr<ScriptedSender> m_sender;
    std::shared_ptr<ScriptedConnectivity> m_connectivity;
    std::optional<SyncService> m_service;
};

QTEST_GUILESS_MAIN(TestSyncService)
#include "tst_sync_service.moc"
