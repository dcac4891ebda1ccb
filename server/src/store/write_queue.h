#pragma once

#include "store/database.h"
#include "work/fair_queue.h"

#include <QFuture>
#include <QObject>
#include <QPromise>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace orvenna::server {

// What a write gives back: its result for the caller, and what must be announced on the
// serving thread (its changes published), which runs there in the order of the commits,
// before the caller's future ends.
template <typename T> struct Written {
    T value;
    std::function<void()> announce;
};

class WriteQueue;

// The writer's connection, lent to one write, and the way a long write steps aside for
// others: between two slices it rolls its transaction back, serves what others are
// waiting with, and starts over.
class WriteTurn {
public:
    Database &db;

    // Whether another caller's write is waiting; never while this write itself runs in
    // another's pause.
    bool othersWaiting() const;
    // Runs the writes other callers are waiting with, one each, in their turn. Only with
    // no transaction of this write open.
    void serveOthers();

private:
    friend class WriteQueue;
    WriteTurn(Database &db, WriteQueue &queue, QString caller, bool mayStepAside);

    WriteQueue &m_queue;
    QString m_caller;
    bool m_mayStepAside;
};

// The one thread that writes, on a connection of its own, so that the serving thread
// never waits for a write, nor for the disk. Callers take turns: one caller's burst of
// writes delays another's by at most one write of each caller ahead. Writes that only
// add rows may be grouped: on SQLite, those whose turns follow each other share one
// transaction, each in a savepoint of its own, so one sync of the log serves them all.
// On SQLite the serving thread's own writes (accounts, sign-ins) go between two of the
// writer's: it is the gate of the serving connection, where such a write waits for the
// write under way, or a long one's next step aside, never for the writer's backlog; and
// the log those writes grow is checkpointed here too, never on the serving thread.
class WriteQueue : public WriteGate {
public:
    // A client's screens send a few writes at once, and a queue of orders replays one
    // after another; a caller with more waiting is sending faster than it is answered.
    static constexpr int maxWaitingPerCaller = 32;
    static constexpr int maxGroupMembers = 64;
    static constexpr std::chrono::milliseconds maxGroupRun{2};
    // SQLite's own threshold: a log this long is copied back into the database file.
    static constexpr int checkpointPages = 1000;

    // Opens the writer's connection to `serving`'s database on the writer's thread; throws
    // SqlError when it cannot. `servingThread` lives on the thread that announces.
    WriteQueue(Database &serving, QObject &servingThread);
    ~WriteQueue() override;
    WriteQueue(const WriteQueue &) = delete;
    WriteQueue &operator=(const WriteQueue &) = delete;

    // Runs `work` on the writer when it is `caller`'s turn; `work` opens and commits its
    // own transaction. When it throws, `failed` makes the result of its exception. None
    // when the caller already has its share of writes waiting.
    template <typename T>
    std::optional<QFuture<T>> submit(
        const QString &caller, std::function<Written<T>(WriteTurn &)> work, std::function<T(std::exception_ptr)> failed)
    {
        return enqueue<T>(
            caller, false, [work = std::move(work)](WriteTurn &turn) { return work(turn); }, std::move(failed));
    }

    // The same for a write that runs inside a transaction the writer opens, which it may
    // share with other grouped writes; a throw undoes only this write's rows.
    template <typename T>
    std::optional<QFuture<T>> submitGrouped(
        const QString &caller, std::function<Written<T>(Database &)> work, std::function<T(std::exception_ptr)> failed)
    {
        return enqueue<T>(
            caller, true, [work = std::move(work)](WriteTurn &turn) { return work(turn.db); }, std::move(failed));
    }

    // Lets the write under way finish, drops the waiting ones and ends the thread.
    void stop();

    // The serving connection's turn: waits until the writer is between two writes, and
    // keeps it there until leave().
    void enter() override;
    void leave() override;

private:
    friend class WriteTurn;

    struct Job {
        bool grouped = false;
        // Writes; returns what settles it once its transaction committed.
        std::function<std::function<void()>(WriteTurn &)> run;
        // Settles it with the exception that ended it or its transaction.
        std::function<void(std::exception_ptr)> fail;
    };
    using Taken = std::pair<QString, Job>;

    template <typename T>
    std::optional<QFuture<T>> enqueue(const QString &caller, bool grouped, std::function<Written<T>(WriteTurn &)> work,
        std::function<T(std::exception_ptr)> failed)
    {
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        QFuture<T> future = promise->future();
        Job job{.grouped = grouped,
            .run = [this, promise, work = std::move(work)](WriteTurn &turn) -> std::function<void()> {
                Written<T> written = work(turn);
                return [this, promise, written = std::move(written)] {
                    announce(written.announce);
                    promise->addResult(written.value);
                    promise->finish();
                };
            },
            .fail =
                [promise, failed = std::move(failed)](std::exception_ptr failure) {
                    promise->addResult(failed(failure));
                    promise->finish();
                }};
        if (!m_jobs.push(caller, std::move(job)))
            return std::nullopt;
        return future;
    }

    void work(const Database &db, std::promise<void> opened);
    // The writer's side of the gate: waits while the serving connection writes, then
    // holds the lock until done(); yield() lets a waiting serving write go meanwhile.
    void writing();
    void done();
    void yield();
    bool servingWaits();
    // Runs a taken write, grouped with those whose turns follow when it may be.
    void run(Taken taken, bool mayStepAside);
    void runAlone(Taken &taken, bool mayStepAside);
    void runGroup(Taken &first);
    // Posts `what` to the serving thread, behind what was announced before.
    void announce(const std::function<void()> &what);

    Database &m_serving;
    QObject &m_servingThread;
    std::unique_ptr<Database> m_db; // the writer's, used by its thread alone
    std::mutex m_gateMutex;
    std::condition_variable m_gateChanged;
    bool m_writing = false; // the writer runs a write
    bool m_servingWrites = false; // the serving connection waits to write, or writes
    std::atomic<bool> m_checkpointWaiting{false};
    FairQueue<Job> m_jobs;
    std::thread m_thread;
};

} // namespace orvenna::server
