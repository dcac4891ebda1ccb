#include "core/errors/app_exception.h"
#include "data/local/app_database.h"
#include "data/local/operation_payload.h"
#include "task_failure.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <qcoro/qcorotask.h>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

QStringList strings(QSqlDatabase &database, const QString &sql)
{
    QSqlQuery query(database);
    query.exec(sql);
    QStringList out;
    while (query.next())
        out.append(query.value(0).toString());
    return out;
}

QJsonObject payload(const QString &key)
{
    return createOrderPayload(u"t1"_s, 2, {}, {}, key);
}

} // namespace

class TestAppDatabase : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
        m_path = m_dir->filePath(u"queue.sqlite"_s);
    }

    void defaultFileIsInDocuments()
    {
        const QFileInfo file(AppDatabase::defaultFilePath());
        QCOMPARE(file.fileName(), u"quillon.sqlite"_s);
        QCOMPARE(file.absolutePath(),
            QFileInfo(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).absoluteFilePath());
    }

    void firstStatementCreatesSchema()
    {
        AppDatabase database(m_path);
        QVERIFY(!QFileInfo::exists(m_path));

        const auto tables = QCoro::waitFor(database.run<QStringList>([](QSqlDatabase &db) {
            return strings(db, u"SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"_s);
        }));
        QVERIFY(QFileInfo::exists(m_path));
        QCOMPARE(tables,
            QStringList({u"pending_operations"_s, u"cached_menu_items"_s, u"cached_tables"_s, u"cached_orders"_s,
                u"sync_meta"_s, u"printed_orders"_s}));

        const auto facts = QCoro::waitFor(database.run<QStringList>([](QSqlDatabase &db) {
            QStringList out = strings(db, u"PRAGMA user_version"_s);
            out += strings(db, u"SELECT count(*) FROM pending_operations"_s);
            out += strings(db,
                u"SELECT count(*) FROM sqlite_master WHERE type IN ('index', 'trigger') "
                "AND sql IS NOT NULL"_s);
            return out;
        }));
        QCOMPARE(facts, QStringList({u"2"_s, u"0"_s, u"0"_s}));
    }

    void reopeningKeepsRows()
    {
        {
            AppDatabase database(m_path);
            QCoro::waitFor(database.enqueueOperation(u"k1"_s, u"r1"_s, u"create_order"_s, payload(u"k1"_s)));
        }
        AppDatabase database(m_path);
        QCOMPARE(QCoro::waitFor(database.pendingFor(u"r1"_s)).size(), 1);
    }

    // A file found at version 0 with some of the tables already there: the one an
    // interrupted first start left behind is completed; one where a table cannot be
    // created keeps none of the others.
    void fileFoundAtVersionZero_data()
    {
        QTest::addColumn<QStringList>("prepare");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QStringList>("tablesAfter");

        const QStringList all{u"pending_operations"_s, u"cached_menu_items"_s, u"cached_tables"_s,
            u"cached_orders"_s, u"sync_meta"_s, u"printed_orders"_s};
        const QString queue = u"CREATE TABLE pending_operations (id TEXT NOT NULL PRIMARY KEY, "
                              "restaurant_id TEXT NOT NULL, operation_type TEXT NOT NULL, payload TEXT NOT NULL, "
                              "attempts INTEGER NOT NULL DEFAULT 0, status TEXT NOT NULL DEFAULT 'pending', "
                              "last_error TEXT NULL, created_at INTEGER NOT NULL "
                              "DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)))"_s;
        QTest::newRow("first of five tables made") << QStringList{queue} << true << all;
        QTest::newRow("four of five tables made")
            << QStringList{queue, u"CREATE TABLE cached_menu_items (id TEXT)"_s,
                   u"CREATE TABLE cached_tables (id TEXT)"_s, u"CREATE TABLE cached_orders (id TEXT)"_s}
            << true << all;
        QTest::newRow("third table's name taken")
            << QStringList{u"CREATE TABLE other (a)"_s, u"CREATE INDEX cached_tables ON other (a)"_s} << false
            << QStringList{u"other"_s};
    }

    void fileFoundAtVersionZero()
    {
        QFETCH(QStringList, prepare);
        QFETCH(bool, opens);
        QFETCH(QStringList, tablesAfter);
        prepareFile(prepare);

        {
            AppDatabase database(m_path);
            const auto queued = QCoro::waitFor(
                failureOf(database.enqueueOperation(u"k1"_s, u"r1"_s, u"create_order"_s, payload(u"k1"_s))));
            QCOMPARE(queued.has_value(), !opens);
            if (opens)
                QCOMPARE(QCoro::waitFor(database.pendingFor(u"r1"_s)).size(), 1);
        }
        QStringList expected = tablesAfter;
        expected.sort();
        expected.append(opens ? u"2"_s : u"0"_s);
        QCOMPARE(fileFacts(), expected);
    }

    // A file of the first version keeps its queue and gains the printed-orders record.
    void fileOfVersionOneIsUpgraded()
    {
        {
            AppDatabase database(m_path);
            QCoro::waitFor(database.enqueueOperation(u"k1"_s, u"r1"_s, u"create_order"_s, payload(u"k1"_s)));
        }
        withFile([](QSqlDatabase &db) {
            QVERIFY(QSqlQuery(db).exec(u"DROP TABLE printed_orders"_s));
            QVERIFY(QSqlQuery(db).exec(u"PRAGMA user_version = 1"_s));
        });
        {
            AppDatabase database(m_path);
            QCOMPARE(QCoro::waitFor(database.pendingFor(u"r1"_s)).size(), 1);
        }
        const QStringList facts = fileFacts();
        QVERIFY2(facts.contains(u"printed_orders"_s), qPrintable(facts.join(u',')));
        QCOMPARE(facts.last(), u"2"_s);
    }

    void unknownSchemaVersionFailsEveryStatement()
    {
        prepareFile({u"PRAGMA user_version = 7"_s});
        AppDatabase database(m_path);
        for (int i = 0; i < 2; ++i) {
            const auto failure = QCoro::waitFor(failureOf(database.pendingFor(u"r1"_s)));
            QVERIFY(failure);
            QCOMPARE(failure->code(), u"LOCAL_DATABASE_ERROR"_s);
        }
    }

    void insertTakesDefaults()
    {
        AppDatabase database(m_path);
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QCoro::waitFor(database.enqueueOperation(u"k1"_s, u"r1"_s, u"create_order"_s, payload(u"k1"_s)));
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);

        const auto row = QCoro::waitFor(database.operation(u"k1"_s));
        QVERIFY(row);
        QCOMPARE(row->attempts, 0);
        QCOMPARE(row->status, u"pending"_s);
        QCOMPARE(row->lastError, std::nullopt);
        QCOMPARE(row->restaurantId, u"r1"_s);
        QCOMPARE(row->operationType, u"create_order"_s);
        QVERIFY(row->createdAt >= before && row->createdAt <= after);
        QCOMPARE(row->payload, uR"({"table_id":"t1","covers":2,"notes":"","items":[],"idempotency_key":"k1"})"_s);
    }

    void insertWithoutRequiredValueIsRefused_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("restaurantId");
        QTest::addColumn<QString>("operationType");
        QTest::newRow("id") << QString() << u"r1"_s << u"create_order"_s;
        QTest::newRow("restaurant") << u"k1"_s << QString() << u"create_order"_s;
        QTest::newRow("type") << u"k1"_s << u"r1"_s << QString();
    }

    void insertWithoutRequiredValueIsRefused()
    {
        QFETCH(QString, id);
        QFETCH(QString, restaurantId);
        QFETCH(QString, operationType);
        AppDatabase database(m_path);
        QVERIFY(QCoro::waitFor(failureOf(database.enqueueOperation(id, restaurantId, operationType, {}))));
        // Refused before any statement: the file was never opened.
        QVERIFY(!QFileInfo::exists(m_path));
    }

    void enqueueSameIdOverwritesArgumentsOnly()
    {
        AppDatabase database(m_path);
        QCoro::waitFor(database.enqueueOperation(u"k1"_s, u"r1"_s, u"create_order"_s, payload(u"k1"_s)));
        QCoro::waitFor(database.incrementAttempts(u"k1"_s, u"rifiutato"_s));
        const auto first = QCoro::waitFor(database.operation(u"k1"_s));

        QCoro::waitFor(database.enqueueOperation(u"k1"_s, u"r2"_s, u"create_order"_s, QJsonObject{{"x"_L1, 1}}));
        const auto second = QCoro::waitFor(database.operation(u"k1"_s));
        QVERIFY(first && second);
        QCOMPARE(second->restaurantId, u"r2"_s);
        QCOMPARE(second->payload, uR"({"x":1})"_s);
        QCOMPARE(second->attempts, 1);
        QCOMPARE(second->lastError, u"rifiutato"_s);
        QCOMPARE(second->createdAt, first->createdAt);
    }

    void pendingForSelectsRestaurantPendingRowsInOrder()
    {
        AppDatabase database(m_path);
        for (const QString &id : {u"a"_s, u"b"_s, u"c"_s})
            QCoro::waitFor(database.enqueueOperation(id, u"r1"_s, u"create_order"_s, payload(id)));
        QCoro::waitFor(database.enqueueOperation(u"other"_s, u"r2"_s, u"create_order"_s, payload(u"other"_s)));
        for (int i = 0; i < maxFailedAttempts; ++i)
            QCoro::waitFor(database.incrementAttempts(u"b"_s, std::nullopt));

        QStringList ids;
        for (const PendingOperation &row : QCoro::waitFor(database.pendingFor(u"r1"_s)))
            ids.append(row.id);
        QCOMPARE(ids, QStringList({u"a"_s, u"c"_s}));
    }

    void attemptsMarkRowFailedOnTheFifth()
    {
        AppDatabase database(m_path);
        QCoro::waitFor(database.enqueueOperation(u"k1"_s, u"r1"_s, u"create_order"_s, payload(u"k1"_s)));
        for (int attempt = 1; attempt <= maxFailedAttempts; ++attempt) {
            QCoro::waitFor(database.incrementAttempts(u"k1"_s, u"errore %1"_s.arg(attempt)));
            const auto row = QCoro::waitFor(database.operation(u"k1"_s));
            QVERIFY(row);
            QCOMPARE(row->attempts, attempt);
            QCOMPARE(row->lastError, u"errore %1"_s.arg(attempt));
            QCOMPARE(row->status, attempt < maxFailedAttempts ? u"pending"_s : u"failed"_s);
        }
        // A null message clears the last error.
        QCoro::waitFor(database.incrementAttempts(u"k1"_s, std::nullopt));
        QCOMPARE(QCoro::waitFor(database.operation(u"k1"_s))->lastError, std::nullopt);
    }

    void unknownIdsAreIgnored()
    {
        AppDatabase database(m_path);
        QCoro::waitFor(database.incrementAttempts(u"missing"_s, u"x"_s));
        QCoro::waitFor(database.deleteOperation(u"missing"_s));
        QCOMPARE(QCoro::waitFor(database.operation(u"missing"_s)), std::nullopt);
    }

    void deleteRemovesRow()
    {
        AppDatabase database(m_path);
        QCoro::waitFor(database.enqueueOperation(u"k1"_s, u"r1"_s, u"create_order"_s, payload(u"k1"_s)));
        QCoro::waitFor(database.deleteOperation(u"k1"_s));
        QCOMPARE(QCoro::waitFor(database.operation(u"k1"_s)), std::nullopt);
    }

    void statementsOfManyCallersRunOnOneWorkerThread()
    {
        AppDatabase database(m_path);
        constexpr int callers = 12;
        // All started before any is awaited, so they reach the worker together.
        std::vector<QCoro::Task<>> writes;
        std::vector<QCoro::Task<Qt::HANDLE>> threads;
        for (int i = 0; i < callers; ++i) {
            const QString id = u"k%1"_s.arg(i, 2, 10, QChar(u'0'));
            writes.push_back(database.enqueueOperation(id, u"r1"_s, u"create_order"_s, payload(id)));
            threads.push_back(database.run<Qt::HANDLE>([](QSqlDatabase &) { return QThread::currentThreadId(); }));
        }
        QSet<Qt::HANDLE> seen;
        for (int i = 0; i < callers; ++i) {
            QCoro::waitFor(writes[i]);
            seen.insert(QCoro::waitFor(threads[i]));
        }
        QCOMPARE(seen.size(), 1);
        QVERIFY(!seen.contains(QThread::currentThreadId()));

        const QList<PendingOperation> rows = QCoro::waitFor(database.pendingFor(u"r1"_s));
        QCOMPARE(rows.size(), callers);
        for (int i = 0; i < callers; ++i)
            QCOMPARE(rows[i].id, u"k%1"_s.arg(i, 2, 10, QChar(u'0')));
    }

private:
    // Writes the file as an earlier run may have left it.
    void prepareFile(const QStringList &statements)
    {
        withFile([&](QSqlDatabase &db) {
            for (const QString &statement : statements)
                QVERIFY2(QSqlQuery(db).exec(statement), qPrintable(statement));
        });
    }

    // The file's table names in order, then its schema version, read past AppDatabase.
    QStringList fileFacts()
    {
        QStringList facts;
        withFile([&](QSqlDatabase &db) {
            facts = strings(db, u"SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"_s)
                + strings(db, u"PRAGMA user_version"_s);
        });
        return facts;
    }

    void withFile(const std::function<void(QSqlDatabase &)> &use)
    {
        const QString name = u"direct"_s;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            db.setDatabaseName(m_path);
            QVERIFY(db.open());
            use(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    std::optional<QTemporaryDir> m_dir;
    QString m_path;
};

QTEST_GUILESS_MAIN(TestAppDatabase)
#include "tst_app_database.moc"
