#include "store/reader_pool.h"

#include <algorithm>

#include <pthread.h>

namespace orvenna::server {

ReaderPool::ReaderPool(const Database &writer, int threads)
    // One thread is always left to the other callers.
    : m_jobs({.waiting = maxWaitingPerCaller, .running = std::max(1, threads - 1)})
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
    m_jobs.stop();
    for (std::thread &thread : m_threads) {
        if (thread.joinable())
            thread.join();
    }
    m_threads.clear();
}

void ReaderPool::work(const Database &writer, std::promise<void> opened)
{
    pthread_setname_np(pthread_self(), "reader"); // for profilers and debuggers
    std::unique_ptr<Database> db;
    try {
        db = writer.openReader();
        opened.set_value();
    } catch (...) {
        opened.set_exception(std::current_exception());
        return;
    }
    // Jobs still queued at the end are dropped; their futures end cancelled.
    while (std::optional<std::pair<QString, Job>> next = m_jobs.take()) {
        next->second(*db);
        m_jobs.finished(next->first);
    }
}

} // namespace orvenna::server
