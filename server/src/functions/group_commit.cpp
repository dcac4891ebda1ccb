#include "functions/group_commit.h"

#include <QCoro/QCoroFuture>
#include <QTimer>

#include <future>
#include <utility>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

// The write-ahead log beside the database's file.
QString logPath(Database &db)
{
    return db.exec(u"SELECT file FROM pragma_database_list WHERE name = 'main'"_s).scalar().toString() + u"-wal"_s;
}

} // namespace

GroupCommit::GroupCommit(Database &db, ChangeBus &bus)
    : m_db(db)
    , m_bus(bus)
    , m_flusher(logPath(db))
{
}

GroupCommit::~GroupCommit()
{
    commit();
    // The syncs under way end before their answers could come back through the loop.
    std::promise<bool> last;
    std::future<bool> synced = last.get_future();
    m_flusher.flush([&last](bool done) { last.set_value(done); });
    const bool committed = synced.get();
    for (const auto &[number, group] : std::exchange(m_flushing, {}))
        settle(group, committed);
    m_db.setGroupCloser({});
}

QCoro::Task<void> GroupCommit::run(const std::function<QList<RowChange>()> &work)
{
    // What runs here belongs to the group: it must not close it.
    m_db.setGroupCloser({});
    if (!m_open)
        open();
    QList<RowChange> changes;
    try {
        m_db.exec(u"SAVEPOINT grouped_call"_s);
        changes = work();
        m_db.exec(u"RELEASE grouped_call"_s);
    } catch (...) {
        undoMember();
        keepOpen();
        throw;
    }
    auto committed = std::make_shared<QPromise<bool>>();
    committed->start();
    QFuture<bool> outcome = committed->future();
    m_members.append({std::move(changes), std::move(committed)});
    if (m_members.size() >= kMaxMembers)
        commit();
    else
        keepOpen();
    if (!co_await outcome)
        throw SqlError(QString(), u"the shared commit failed"_s);
}

void GroupCommit::open()
{
    waitForDisk(false);
    try {
        m_db.begin();
    } catch (...) {
        waitForDisk(true);
        throw;
    }
    m_open = true;
    // Posted behind the requests already read, so those join this group.
    QTimer::singleShot(0, &m_timerContext, [this] { commit(); });
}

void GroupCommit::undoMember()
{
    try {
        m_db.exec(u"ROLLBACK TO grouped_call"_s);
        m_db.exec(u"RELEASE grouped_call"_s);
    } catch (const SqlError &) {
        // The engine ended the whole transaction (a full disk, an I/O error): the calls
        // of the group are lost with it, and their replies say so now.
        m_db.setGroupCloser({});
        m_open = false;
        try {
            m_db.rollback();
        } catch (const SqlError &) {
            // Nothing was left to roll back.
        }
        waitForDisk(true);
        settle(std::exchange(m_members, {}), false);
    }
}

void GroupCommit::keepOpen()
{
    if (m_open || !m_flushing.isEmpty())
        m_db.setGroupCloser([this] { closeAll(); });
    else
        m_db.setGroupCloser({});
}

void GroupCommit::closeAll()
{
    commit();
    m_db.setGroupCloser({});
    if (m_flushing.isEmpty())
        return;
    const bool synced = m_flusher.syncNow();
    for (const auto &[number, group] : std::exchange(m_flushing, {}))
        settle(group, synced);
}

void GroupCommit::commit()
{
    if (!m_open)
        return;
    m_open = false;
    m_db.setGroupCloser({});
    bool committed = true;
    try {
        m_db.commit();
    } catch (const SqlError &error) {
        committed = false;
        qWarning("orvenna-server: a group commit failed (%s)", error.what());
        try {
            m_db.exec(u"ROLLBACK"_s);
        } catch (const SqlError &) {
            // The engine already rolled it back.
        }
    }
    waitForDisk(true);
    if (!committed) {
        settle(std::exchange(m_members, {}), false);
        keepOpen();
        return;
    }
    const qint64 number = ++m_flushes;
    m_flushing.append({number, std::exchange(m_members, {})});
    m_flusher.flush([this, number](bool synced) {
        QMetaObject::invokeMethod(
            &m_timerContext,
            [this, number, synced] {
                if (m_flushing.isEmpty() || m_flushing.first().first != number)
                    return; // closeAll() announced it
                if (!synced)
                    qWarning("orvenna-server: the database log could not be synced to disk");
                settle(m_flushing.takeFirst().second, synced);
                if (!m_open)
                    keepOpen();
            },
            Qt::QueuedConnection);
    });
    keepOpen();
}

void GroupCommit::waitForDisk(bool wait)
{
    // SQLite refuses to change this inside a transaction: set around the group's.
    m_db.exec(wait ? u"PRAGMA synchronous = FULL"_s : u"PRAGMA synchronous = NORMAL"_s);
}

void GroupCommit::settle(const QList<Member> &members, bool committed)
{
    for (const Member &member : members) {
        if (committed) {
            for (const RowChange &change : member.changes)
                m_bus.publish(change);
        }
        member.committed->addResult(committed);
        member.committed->finish();
    }
}

} // namespace orvenna::server
