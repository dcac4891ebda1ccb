// Calls that commit together: nothing of a group is seen by another connection, nor
// announced, before its one commit; anything else that writes commits the group first,
// and is announced after it; a call that fails takes only its own writes with it.

#include "functions/group_commit.h"
#include "store/database.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace orvenna::server;
using namespace Qt::StringLiterals;

namespace {

QCoro::Task<void> noteFailure(QCoro::Task<void> call, bool *threw)
{
    try {
        co_await std::move(call);
    } catch (const std::runtime_error &) {
        *threw = true;
    }
}

} // namespace

Q_DECLARE_METATYPE(std::function<void(Database &)>)

class TstGroupCommit : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_db = Database::open(m_dir.filePath(u"db.sqlite"_s), QString());
        m_db->exec(u"DROP TABLE IF EXISTS t"_s);
        m_db->exec(u"CREATE TABLE t (id INTEGER PRIMARY KEY)"_s);
        m_reader = m_db->openReader();
        m_group = std::make_unique<GroupCommit>(*m_db, m_bus);
        m_published.clear();
        connect(&m_bus, &ChangeBus::changed, this,
            [this](const RowChange &change) { m_published.append(change.record.value(u"id"_s).toInt()); });
    }

    void cleanup()
    {
        m_group.reset();
        m_bus.disconnect(this);
    }

    void callsCommitTogetherAndAreAnnouncedAfter()
    {
        std::vector<QCoro::Task<void>> calls;
        for (int id = 1; id <= 3; ++id)
            calls.push_back(m_group->run(insertRow(id)));

        QCOMPARE(committedRows(), 0);
        QVERIFY(m_published.isEmpty());
        for (const QCoro::Task<void> &call : calls)
            QVERIFY(!call.isReady());

        QTRY_VERIFY(std::all_of(calls.cbegin(), calls.cend(), [](const auto &call) { return call.isReady(); }));
        QCOMPARE(committedRows(), 3);
        QCOMPARE(m_published, QList<int>({1, 2, 3}));
    }

    void otherStatementsAndTheGroup_data()
    {
        QTest::addColumn<std::function<void(Database &)>>("statement");
        QTest::addColumn<bool>("closesTheGroup");
        QTest::newRow("a read shares it") << std::function<void(Database &)>([](Database &db) {
            db.exec(u"SELECT COUNT(*) FROM t"_s);
        }) << false;
        QTest::newRow("a write without a transaction") << std::function<void(Database &)>([](Database &db) {
            db.exec(u"INSERT INTO t (id) VALUES (100)"_s);
        }) << true;
        QTest::newRow("a transaction") << std::function<void(Database &)>([](Database &db) {
            Transaction transaction(db);
            db.exec(u"INSERT INTO t (id) VALUES (100)"_s);
            transaction.commit();
        }) << true;
        QTest::newRow("a snapshot") << std::function<void(Database &)>([](Database &db) {
            Transaction snapshot(db, Transaction::Kind::snapshot);
        }) << true;
    }

    void otherStatementsAndTheGroup()
    {
        QFETCH(std::function<void(Database &)>, statement);
        QFETCH(bool, closesTheGroup);
        QCoro::Task<void> call = m_group->run(insertRow(1));
        statement(*m_db);
        // Closed before the statement ran: the group's row is on disk and announced
        // without the event loop having turned.
        QCOMPARE(committedRows() >= 1, closesTheGroup);
        QCOMPARE(m_published, closesTheGroup ? QList<int>{1} : QList<int>{});
        QTRY_VERIFY(call.isReady());
        QCOMPARE(m_published, QList<int>{1});
        QVERIFY(!m_db->inTransaction());
    }

    void aFailedCallTakesOnlyItsOwnWrites()
    {
        QCoro::Task<void> first = m_group->run(insertRow(1));
        QCoro::Task<void> failed = m_group->run([this]() -> QList<RowChange> {
            m_db->exec(u"INSERT INTO t (id) VALUES (2)"_s);
            throw std::runtime_error("refused");
        });
        // The failure is known at once, not after the commit.
        QVERIFY(failed.isReady());
        bool threw = false;
        QCoro::Task<void> observed = noteFailure(std::move(failed), &threw);
        QVERIFY(threw);
        QCoro::Task<void> third = m_group->run(insertRow(3));

        QTRY_VERIFY(first.isReady() && third.isReady());
        QCOMPARE(m_reader->exec(u"SELECT group_concat(id) FROM (SELECT id FROM t ORDER BY id)"_s).scalar(),
            QVariant(u"1,3"_s));
        QCOMPARE(m_published, QList<int>({1, 3}));
    }

    void aFullGroupCommitsAtOnce()
    {
        std::vector<QCoro::Task<void>> calls;
        for (int id = 1; id <= GroupCommit::kMaxMembers; ++id)
            calls.push_back(m_group->run(insertRow(id)));
        QCOMPARE(committedRows(), GroupCommit::kMaxMembers);
        calls.push_back(m_group->run(insertRow(GroupCommit::kMaxMembers + 1)));
        QCOMPARE(committedRows(), GroupCommit::kMaxMembers);
        QTRY_COMPARE(committedRows(), GroupCommit::kMaxMembers + 1);
    }

    void aWriteAfterAGroupStillSyncingIsAnnouncedAfterIt()
    {
        // A full group commits at once and waits for its sync before it is announced.
        std::vector<QCoro::Task<void>> calls;
        for (int id = 1; id <= GroupCommit::kMaxMembers; ++id)
            calls.push_back(m_group->run(insertRow(id)));
        QVERIFY(!calls.back().isReady());
        m_db->exec(u"INSERT INTO t (id) VALUES (1000)"_s);
        m_bus.publish({.table = u"t"_s, .type = u"INSERT"_s, .record = {{u"id"_s, 1000}}});
        QList<int> expected;
        for (int id = 1; id <= GroupCommit::kMaxMembers; ++id)
            expected.append(id);
        expected.append(1000);
        QCOMPARE(m_published, expected);
        QTRY_VERIFY(std::all_of(calls.cbegin(), calls.cend(), [](const auto &call) { return call.isReady(); }));
        QCOMPARE(m_published, expected);
    }

private:
    std::function<QList<RowChange>()> insertRow(int id)
    {
        return [this, id] {
            m_db->exec(u"INSERT INTO t (id) VALUES (?)"_s, {id});
            return QList<RowChange>{{.table = u"t"_s, .type = u"INSERT"_s, .record = {{u"id"_s, id}}}};
        };
    }

    int committedRows() { return m_reader->exec(u"SELECT COUNT(*) FROM t"_s).scalar().toInt(); }

    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<Database> m_reader;
    ChangeBus m_bus;
    std::unique_ptr<GroupCommit> m_group;
    QList<int> m_published;
};

QTEST_GUILESS_MAIN(TstGroupCommit)
#include "tst_group_commit.moc"
