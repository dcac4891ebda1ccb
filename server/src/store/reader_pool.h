#pragma once

#include "store/database.h"

#include <QFuture>
#include <QPromise>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace orvenna::server {

// Threads that answer reads, each on a connection of its own that may only read, so
// reads use every core and run beside the one thread that writes. Each thread opens its
// connection itself, as Qt's drivers require.
class ReaderPool {
public:
    // Throws SqlError when a reader connection cannot be opened.
    ReaderPool(const Database &writer, int threads);
    ~ReaderPool();
    ReaderPool(const ReaderPool &) = delete;
    ReaderPool &operator=(const ReaderPool &) = delete;

    // Runs `job` on the first free reader; the future holds its result or its exception.
    template <typename T> QFuture<T> submit(std::function<T(Database &)> job)
    {
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        QFuture<T> future = promise->future();
        post([promise, job = std::move(job)](Database &db) {
            try {
                promise->addResult(job(db));
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

    // Lets the jobs under way finish, drops the queued ones and ends the threads.
    void stop();

private:
    using Job = std::function<void(Database &)>;
    void post(Job job);
    void work(const Database &writer, std::promise<void> opened);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace orvenna::server
