#pragma once

#include "realtime/change_bus.h"
#include "store/database.h"
#include "store/log_flusher.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPromise>

#include <functional>
#include <memory>

namespace orvenna::server {

// Group commit: concurrent calls share one write transaction, each in a savepoint of its
// own, so the log's page writes and its fsync are paid once for all of them. The shared
// transaction commits once the calls that arrived together have run (at the next turn of
// the event loop, or when it holds kMaxMembers), or as soon as anything else writes on
// the connection. Its commit writes the log without waiting for the disk, which the log
// flusher syncs on its own thread while the next group gathers; only once that sync is
// done are the calls' changes published and their replies released, so nothing is
// acknowledged or announced before it is on disk. Anything else that writes first has
// the groups committed and synced where it runs and announced, so changes are announced
// in the order they were committed. SQLite only.
class GroupCommit {
public:
    static constexpr int kMaxMembers = 64;

    GroupCommit(Database &db, ChangeBus &bus);
    ~GroupCommit();
    GroupCommit(const GroupCommit &) = delete;
    GroupCommit &operator=(const GroupCommit &) = delete;

    // Runs `work` in a savepoint of the shared transaction. When it throws, its writes are
    // undone and the exception passes on at once; otherwise the changes it returns are
    // published once the group committed, and the task ends then (SqlError when that
    // commit failed).
    QCoro::Task<void> run(const std::function<QList<RowChange>()> &work);

private:
    struct Member {
        QList<RowChange> changes;
        std::shared_ptr<QPromise<bool>> committed;
    };

    void open();
    void undoMember();
    // Has anything else that writes close the groups first while one is open or syncing.
    void keepOpen();
    void commit();
    // Commits the open group, syncs the log here and announces every group, in order.
    void closeAll();
    // The connection's commits wait for the disk (true) or leave that to the flusher.
    void waitForDisk(bool wait);
    // Publishes the members' changes when they committed, then releases their replies.
    void settle(const QList<Member> &members, bool committed);

    Database &m_db;
    ChangeBus &m_bus;
    QObject m_timerContext;
    QList<Member> m_members;
    bool m_open = false;
    // Groups committed and waiting for their sync, oldest first, by number: syncs end in
    // order, and a group closeAll() announced already is not announced again.
    QList<std::pair<qint64, QList<Member>>> m_flushing;
    qint64 m_flushes = 0;
    // Last, so its thread ends (finishing its syncs) before the rest is destroyed.
    LogFlusher m_flusher;
};

} // namespace orvenna::server
