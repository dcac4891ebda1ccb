// The writer's thread: writes of different callers take turns; grouped writes whose turns
// follow each other share one commit, nothing of them seen before it, and a failed one
// takes only its own rows; a long write steps aside for others; announcements run on the
// serving thread in the order of the commits.

#include "store/database.h"
#include "store/write_queue.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>

using namespace orvenna::server;
using namespace Qt::StringLiterals;

class TstWriteQueue : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_db = Database::open(m_dir.filePath(u"db.sqlite"_s), QString());
        m_db->exec(u"DROP TABLE IF EXISTS t"_s);
        m_db->exec(u"CREATE TABLE t (id INTEGER PRIMARY KEY)"_s);
        m_reader = m_db->openReader();
        m_queue = std::make_unique<WriteQueue>(*m_db, m_servingThread);
        m_ran.clear();
        m_announced.clear();
        m_gate = {};
    }

    void cleanup() { m_queue.reset(); }

    void groupedWritesShareOneCommit()
    {
        holdTheWriter();
        QList<QFuture<int>> writes;
        for (int id = 1; id <= 3; ++id)
            writes.append(*m_queue->submitGrouped<int>(u"a"_s, insertRow(id), failedAs(-1)));
        m_gate.set_value();
        waitFor(writes);
        // The third saw none of the group committed: the three shared one transaction.
        QCOMPARE(m_seenCommitted.value(3), 0);
        QCOMPARE(committedRows(), 3);
        QCOMPARE(m_announced, QList<int>({1, 2, 3}));
    }

    void aFailedGroupedWriteTakesOnlyItsOwnRows()
    {
        holdTheWriter();
        QFuture<int> first = *m_queue->submitGrouped<int>(u"a"_s, insertRow(1), failedAs(-1));
        QFuture<int> failed = *m_queue->submitGrouped<int>(
            u"a"_s,
            [](Database &db) -> Written<int> {
                db.exec(u"INSERT INTO t (id) VALUES (2)"_s);
                throw std::runtime_error("refused");
            },
            failedAs(-2));
        QFuture<int> third = *m_queue->submitGrouped<int>(u"a"_s, insertRow(3), failedAs(-1));
        m_gate.set_value();
        waitFor({first, failed, third});
        QCOMPARE(failed.result(), -2);
        QCOMPARE(first.result() + third.result(), 4);
        QCOMPARE(m_reader->exec(u"SELECT group_concat(id) FROM (SELECT id FROM t ORDER BY id)"_s).scalar(),
            QVariant(u"1,3"_s));
        QCOMPARE(m_announced, QList<int>({1, 3}));
    }

    void aGroupNeverTakesAWriteOutOfItsTurn()
    {
        holdTheWriter();
        QFuture<int> a1 = *m_queue->submitGrouped<int>(u"a"_s, insertRow(1), failedAs(-1));
        QFuture<int> a2 = *m_queue->submitGrouped<int>(u"a"_s, insertRow(2), failedAs(-1));
        QFuture<int> b = *m_queue->submit<int>(u"b"_s, insertAlone(10), failedAs(-1));
        m_gate.set_value();
        waitFor({a1, a2, b});
        QCOMPARE(ranInOrder(), QList<int>({1, 10, 2}));
    }

    void aLongWriteStepsAsideForAnotherCaller()
    {
        std::promise<void> othersQueued;
        bool sawOthers = false;
        bool nestedSawOthers = true;
        QFuture<int> longWrite = *m_queue->submit<int>(
            u"a"_s,
            [&](WriteTurn &turn) -> Written<int> {
                othersQueued.get_future().wait();
                sawOthers = turn.othersWaiting();
                turn.serveOthers();
                note(1);
                return {1, {}};
            },
            failedAs(-1));
        QFuture<int> other = *m_queue->submit<int>(
            u"b"_s,
            [&](WriteTurn &turn) -> Written<int> {
                nestedSawOthers = turn.othersWaiting();
                note(10);
                return {10, {}};
            },
            failedAs(-1));
        QFuture<int> third = *m_queue->submit<int>(u"c"_s, insertAlone(20), failedAs(-1));
        othersQueued.set_value();
        waitFor({longWrite, other, third});
        QVERIFY(sawOthers);
        // Served in the pause, a write does not pause in turn.
        QVERIFY(!nestedSawOthers);
        QCOMPARE(ranInOrder(), QList<int>({10, 20, 1}));
    }

    void aServingWriteGoesBetweenTheWritersWrites()
    {
        m_db->exec(u"CREATE TABLE IF NOT EXISTS log (n INTEGER PRIMARY KEY AUTOINCREMENT, id INTEGER)"_s);
        std::promise<void> started;
        QFuture<int> first = *m_queue->submit<int>(
            u"a"_s,
            [&started](WriteTurn &turn) -> Written<int> {
                Transaction transaction(turn.db);
                turn.db.exec(u"INSERT INTO log (id) VALUES (1)"_s);
                started.set_value();
                // Held open until the serving connection waits to write.
                QDeadlineTimer patience(10000);
                while (!turn.othersWaiting() && !patience.hasExpired())
                    QThread::msleep(1);
                transaction.commit();
                return {1, {}};
            },
            failedAs(-1));
        QFuture<int> next = *m_queue->submit<int>(
            u"a"_s,
            [](WriteTurn &turn) -> Written<int> {
                turn.db.exec(u"INSERT INTO log (id) VALUES (3)"_s);
                return {3, {}};
            },
            failedAs(-1));
        started.get_future().wait();
        // Waits for the write under way, not for the writer's backlog, and never for the lock.
        m_db->exec(u"INSERT INTO log (id) VALUES (2)"_s);
        waitFor({first, next});
        QCOMPARE(m_reader->exec(u"SELECT group_concat(id) FROM (SELECT id FROM log ORDER BY n)"_s).scalar(),
            QVariant(u"1,2,3"_s));
    }

    void theServingConnectionLeavesCheckpointsToTheWriter()
    {
        const QString file = m_dir.filePath(u"db.sqlite"_s);
        const qint64 before = QFileInfo(file).size();
        // Well past the log's threshold of pages in one commit.
        m_db->exec(u"CREATE TABLE IF NOT EXISTS blobs (b BLOB)"_s);
        m_db->exec(u"INSERT INTO blobs (b) SELECT zeroblob(8192) FROM (WITH RECURSIVE n(i) AS "
                   "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 800) SELECT i FROM n)"_s);
        QVERIFY(m_db->logPages() >= WriteQueue::checkpointPages);
        // The commit returned with its pages still only in the log...
        QCOMPARE(QFileInfo(file).size(), before);
        // ...which the writer's thread then copies into the database.
        QTRY_VERIFY(QFileInfo(file).size() > before + 4 * 1024 * 1024);
    }

    void aCallerHasOnlyItsShareWaiting()
    {
        holdTheWriter();
        QList<QFuture<int>> writes;
        for (int id = 1; id <= WriteQueue::maxWaitingPerCaller; ++id)
            writes.append(*m_queue->submit<int>(u"a"_s, insertAlone(id), failedAs(-1)));
        QVERIFY(!m_queue->submit<int>(u"a"_s, insertAlone(1000), failedAs(-1)));
        // Another caller still has its own share.
        writes.append(*m_queue->submit<int>(u"b"_s, insertAlone(2000), failedAs(-1)));
        m_gate.set_value();
        waitFor(writes);
        QCOMPARE(committedRows(), WriteQueue::maxWaitingPerCaller + 1);
    }

private:
    // Keeps the writer busy until m_gate is set, so that what is submitted meanwhile waits.
    void holdTheWriter()
    {
        std::shared_future<void> open = m_gate.get_future().share();
        std::promise<void> started;
        std::future<void> running = started.get_future();
        m_queue->submit<int>(
            u"holder"_s,
            [open, &started](WriteTurn &) -> Written<int> {
                started.set_value();
                open.wait();
                return {0, {}};
            },
            failedAs(-1));
        running.wait();
    }

    std::function<Written<int>(Database &)> insertRow(int id)
    {
        return [this, id](Database &db) -> Written<int> {
            db.exec(u"INSERT INTO t (id) VALUES (?)"_s, {id});
            m_seenCommitted.insert(id, committedRowsOn(*m_db->openReader()));
            note(id);
            return {id, [this, id] {
                        QCOMPARE(QThread::currentThread(), thread());
                        m_announced.append(id);
                    }};
        };
    }

    std::function<Written<int>(WriteTurn &)> insertAlone(int id)
    {
        return [this, id](WriteTurn &turn) -> Written<int> {
            Transaction transaction(turn.db);
            turn.db.exec(u"INSERT INTO t (id) VALUES (?)"_s, {id});
            transaction.commit();
            note(id);
            return {id, {}};
        };
    }

    static std::function<int(std::exception_ptr)> failedAs(int value)
    {
        return [value](std::exception_ptr) { return value; };
    }

    void note(int id)
    {
        const std::lock_guard lock(m_mutex);
        m_ran.append(id);
    }

    QList<int> ranInOrder()
    {
        const std::lock_guard lock(m_mutex);
        return m_ran;
    }

    void waitFor(const QList<QFuture<int>> &writes)
    {
        for (const QFuture<int> &write : writes)
            QVERIFY(QTest::qWaitFor([&write] { return write.isFinished(); }));
        // The announcements posted before the futures ended.
        QCoreApplication::processEvents();
    }

    static int committedRowsOn(Database &db) { return db.exec(u"SELECT COUNT(*) FROM t"_s).scalar().toInt(); }
    int committedRows() { return committedRowsOn(*m_reader); }

    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<Database> m_reader;
    QObject m_servingThread;
    std::unique_ptr<WriteQueue> m_queue;
    std::promise<void> m_gate;
    std::mutex m_mutex;
    QList<int> m_ran;
    QHash<int, int> m_seenCommitted; // by the writer's thread alone, read once it is done
    QList<int> m_announced;
};

QTEST_GUILESS_MAIN(TstWriteQueue)
#include "tst_write_queue.moc"
