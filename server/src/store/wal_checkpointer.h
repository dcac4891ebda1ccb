#pragma once

#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

namespace orvenna::server {

// Copies SQLite's write-ahead log back into the database file on a thread and a
// connection of its own, so the thread that commits never stops for it (SQLite would
// otherwise do it inside a commit, every thousand pages).
class WalCheckpointer {
public:
    explicit WalCheckpointer(QString path);
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer &) = delete;
    WalCheckpointer &operator=(const WalCheckpointer &) = delete;

    // Takes over the writer's checkpoints: it asks for one once the log is long enough.
    void watch(sqlite3 *writer);

private:
    static int committed(void *self, sqlite3 *db, const char *name, int frames);
    void work();

    QString m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_due = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace orvenna::server
