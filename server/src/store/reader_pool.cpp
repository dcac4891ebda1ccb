#include "store/reader_pool.h"

namespace orvenna::server {

ReaderPool::ReaderPool(const Database &writer, int threads)
{
    std::vector<std::future<void>> opened;
    for (int i = 0; i < threads; ++i) {
        std::promise<void> promise;
        opened.push_back(promise.get_future());
        m_threads.emplace_back(&ReaderPool::work, this, std::cref(writer), std::move(promise));
    }
    try {
        for (std::future<void> &each : opened)
            each.get();
    } catch (...) {
        stop();
        throw;
    }
}

ReaderPool::~ReaderPool()
{
    stop();
}

void ReaderPool::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread &thread : m_threads) {
        if (thread.joinable())
            thread.join();
    }
    m_threads.clear();
}

void ReaderPool::post(Job job)
{
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void ReaderPool::work(const Database &writer, std::promise<void> opened)
{
    std::unique_ptr<Database> db;
    try {
        db = writer.openReader();
        opened.set_value();
    } catch (...) {
        opened.set_exception(std::current_exception());
        return;
    }
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // Jobs still queued at the end are dropped; their futures end cancelled.
            if (m_stopping)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job(*db);
    }
}

} // namespace orvenna::server
