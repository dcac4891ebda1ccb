#include "store/log_flusher.h"

#include <fcntl.h>
#include <unistd.h>

namespace orvenna::server {

LogFlusher::LogFlusher(QString logPath)
    : m_path(std::move(logPath))
    , m_thread(&LogFlusher::work, this)
{
}

LogFlusher::~LogFlusher()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
    if (m_file >= 0)
        ::close(m_file);
}

void LogFlusher::flush(std::function<void(bool)> done)
{
    {
        const std::lock_guard lock(m_mutex);
        m_asked.push_back(std::move(done));
    }
    m_wake.notify_all();
}

void LogFlusher::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_asked.empty(); });
        if (m_asked.empty())
            return; // stopping, with nothing left to flush
        std::vector<std::function<void(bool)>> asked = std::exchange(m_asked, {});
        lock.unlock();
        const bool synced = syncNow();
        for (const std::function<void(bool)> &done : asked)
            done(synced);
        lock.lock();
    }
}

bool LogFlusher::syncNow()
{
    // Opened once a commit has written the log, so the file is there; SQLite keeps it
    // (truncating, never replacing it) while its connections are open.
    std::call_once(m_opened, [this] { m_file = ::open(m_path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC); });
    return m_file >= 0 && ::fdatasync(m_file) == 0;
}

} // namespace orvenna::server
