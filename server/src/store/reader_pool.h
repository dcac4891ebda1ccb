#pragma once

#include "store/database.h"
#include "work/fair_queue.h"

#include <QFuture>
#include <QPromise>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace orvenna::server {

// Threads that answer reads, each on a connection of its own that may only read, so
// reads use every core and run beside the one thread that writes. Each thread opens its
// connection itself, as Qt's drivers require. Callers take turns: one caller's reads
// never hold every thread, and wait behind nobody else's backlog. Given one thread more
// than the cores, one caller alone can still keep every core busy.
class ReaderPool {
public:
    // A client's screens read a few tables at once; a caller with more waiting is
    // sending faster than it is answered.
    static constexpr int maxWaitingPerCaller = 32;

    // Throws SqlError when a reader connection cannot be opened.
    ReaderPool(const Database &writer, int threads);
    ~ReaderPool();
    ReaderPool(const ReaderPool &) = delete;
    ReaderPool &operator=(const ReaderPool &) = delete;

    // Runs `job` on a reader when it is `caller`'s turn; the future holds its result or
    // its exception. None when the caller already has its share of reads waiting.
    template <typename T> std::optional<QFuture<T>> submit(const QString &caller, std::function<T(Database &)> job)
    {
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        QFuture<T> future = promise->future();
        const bool queued = m_jobs.push(caller, [promise, job = std::move(job)](Database &db) {
            try {
                promise->addResult(job(db));
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        if (!queued)
            return std::nullopt;
        return future;
    }

    // Lets the jobs under way finish, drops the queued ones and ends the threads.
    void stop();

private:
    using Job = std::function<void(Database &)>;
    void work(const Database &writer, std::promise<void> opened);

    FairQueue<Job> m_jobs;
    std::vector<std::thread> m_threads;
};

} // namespace orvenna::server
