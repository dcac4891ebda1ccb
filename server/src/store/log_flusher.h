#pragma once

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace orvenna::server {

// Makes SQLite's write-ahead log durable on a thread of its own, so the thread that
// writes goes on serving while the disk syncs. Transactions committed without a sync
// of their own (synchronous = NORMAL) are on disk once a flush asked for after their
// commit is done; flushes asked for while one is under way share the next sync.
class LogFlusher {
public:
    // `logPath`: the database's "-wal" file, which lives as long as its connections.
    explicit LogFlusher(QString logPath);
    // Finishes the flushes asked for, then ends the thread.
    ~LogFlusher();
    LogFlusher(const LogFlusher &) = delete;
    LogFlusher &operator=(const LogFlusher &) = delete;

    // Calls `done` on the flusher's thread, in the order asked, once everything written
    // to the log before this call is on disk (true) or the sync failed (false).
    void flush(std::function<void(bool)> done);
    // Syncs the log on the calling thread: true once everything written before is on disk.
    bool syncNow();

private:
    void work();

    const QString m_path;
    std::once_flag m_opened;
    int m_file = -1;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::function<void(bool)>> m_asked;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace orvenna::server
