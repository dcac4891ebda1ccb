#include "store/wal_checkpointer.h"

#include <sqlite3.h>

namespace orvenna::server {

namespace {

// SQLite's own threshold for an automatic checkpoint.
constexpr int kFramesPerCheckpoint = 1000;

} // namespace

WalCheckpointer::WalCheckpointer(QString path)
    : m_path(std::move(path))
    , m_thread(&WalCheckpointer::work, this)
{
}

WalCheckpointer::~WalCheckpointer()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void WalCheckpointer::watch(sqlite3 *writer)
{
    sqlite3_wal_hook(writer, &WalCheckpointer::committed, this);
}

int WalCheckpointer::committed(void *self, sqlite3 *, const char *, int frames)
{
    auto *checkpointer = static_cast<WalCheckpointer *>(self);
    if (frames >= kFramesPerCheckpoint) {
        {
            const std::lock_guard lock(checkpointer->m_mutex);
            checkpointer->m_due = true;
        }
        checkpointer->m_wake.notify_one();
    }
    return SQLITE_OK;
}

void WalCheckpointer::work()
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(m_path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        // Without a connection of its own the log still gets copied back when the
        // writer closes; it only grows meanwhile.
        qWarning("orvenna-server: no connection for checkpoints: %s", sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        return;
    }
    sqlite3_busy_timeout(db, 5000);
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || m_due; });
            if (m_stopping)
                break;
            m_due = false;
        }
        // A connection knows the file is in WAL mode once it has read it: the writer
        // may have switched the mode after this one opened.
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        // Passive: copies what no reader still needs, and never blocks the writer.
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    sqlite3_close_v2(db);
}

} // namespace orvenna::server
