#include "store/write_queue.h"

#include <QMetaObject>
#include <QSet>

#include <chrono>

#include <pthread.h>

namespace orvenna::server {

using namespace Qt::StringLiterals;

WriteTurn::WriteTurn(Database &db, WriteQueue &queue, QString caller, bool mayStepAside)
    : db(db)
    , m_queue(queue)
    , m_caller(std::move(caller))
    , m_mayStepAside(mayStepAside)
{
}

bool WriteTurn::othersWaiting() const
{
    return m_mayStepAside && (m_queue.m_jobs.othersWaiting(m_caller) || m_queue.servingWaits());
}

void WriteTurn::serveOthers()
{
    if (!m_mayStepAside)
        return;
    // Those waiting now, each once: a caller that sends again waits for the next pause.
    QSet<QString> served;
    while (std::optional<WriteQueue::Taken> other = m_queue.m_jobs.tryTake(
               [&](const QString &caller, const WriteQueue::Job &) { return !served.contains(caller); }, m_caller)) {
        served.insert(other->first);
        m_queue.run(std::move(*other), false);
    }
    m_queue.yield();
}

WriteQueue::WriteQueue(Database &serving, QObject &servingThread)
    : m_serving(serving)
    , m_servingThread(servingThread)
    // The writer is one thread: a caller's grouped writes may run together.
    , m_jobs({.waiting = maxWaitingPerCaller, .running = maxGroupMembers})
{
    std::promise<void> opened;
    std::future<void> ready = opened.get_future();
    m_thread = std::thread(&WriteQueue::work, this, std::cref(serving), std::move(opened));
    try {
        ready.get();
    } catch (...) {
        stop();
        throw;
    }
    // PostgreSQL locks rows, not the database: its connections need no turns.
    if (serving.dialect() == Dialect::sqlite) {
        serving.setWriteGate(this);
        serving.leaveCheckpointsToOthers();
    }
}

WriteQueue::~WriteQueue()
{
    stop();
}

void WriteQueue::stop()
{
    m_jobs.stop();
    if (m_thread.joinable())
        m_thread.join();
    m_serving.setWriteGate(nullptr);
}

void WriteQueue::enter()
{
    std::unique_lock lock(m_gateMutex);
    m_servingWrites = true;
    m_gateChanged.wait(lock, [this] { return !m_writing; });
}

void WriteQueue::leave()
{
    {
        const std::lock_guard lock(m_gateMutex);
        m_servingWrites = false;
    }
    m_gateChanged.notify_all();
    if (m_serving.logPages() >= checkpointPages && !m_checkpointWaiting.exchange(true)) {
        submit<bool>(
            u"@checkpoint"_s,
            [this](WriteTurn &turn) -> Written<bool> {
                m_checkpointWaiting = false;
                turn.db.exec(u"PRAGMA wal_checkpoint(PASSIVE)"_s);
                return {true, {}};
            },
            [](std::exception_ptr) { return false; });
    }
}

void WriteQueue::writing()
{
    std::unique_lock lock(m_gateMutex);
    m_gateChanged.wait(lock, [this] { return !m_servingWrites; });
    m_writing = true;
}

void WriteQueue::done()
{
    {
        const std::lock_guard lock(m_gateMutex);
        m_writing = false;
    }
    m_gateChanged.notify_all();
}

void WriteQueue::yield()
{
    if (!servingWaits())
        return;
    done();
    writing();
}

bool WriteQueue::servingWaits()
{
    const std::lock_guard lock(m_gateMutex);
    return m_servingWrites;
}

void WriteQueue::work(const Database &db, std::promise<void> opened)
{
    pthread_setname_np(pthread_self(), "writer"); // for profilers and debuggers
    try {
        m_db = db.openWriter();
        opened.set_value();
    } catch (...) {
        opened.set_exception(std::current_exception());
        return;
    }
    // Writes still waiting at the end are dropped; their futures end cancelled.
    while (std::optional<Taken> next = m_jobs.take()) {
        writing();
        run(std::move(*next), true);
        done();
    }
    m_db.reset();
}

void WriteQueue::run(Taken taken, bool mayStepAside)
{
    // PostgreSQL's grouped writes lock their restaurant's row: a shared transaction would
    // hold those locks across writes, where two server processes' groups could deadlock.
    if (taken.second.grouped && m_db->dialect() == Dialect::sqlite)
        runGroup(taken);
    else
        runAlone(taken, mayStepAside);
}

void WriteQueue::runAlone(Taken &taken, bool mayStepAside)
{
    const auto &[caller, job] = taken;
    std::function<void()> settle;
    try {
        WriteTurn turn(*m_db, *this, caller, mayStepAside);
        if (job.grouped) {
            Transaction transaction(*m_db);
            std::function<void()> committed = job.run(turn);
            transaction.commit();
            settle = std::move(committed);
        } else {
            settle = job.run(turn);
        }
    } catch (...) {
        job.fail(std::current_exception());
    }
    if (settle)
        settle();
    m_jobs.finished(caller);
}

void WriteQueue::runGroup(Taken &first)
{
    std::vector<Taken> members;
    std::vector<std::function<void()>> settles;
    const auto finish = [this, &members] {
        for (const Taken &member : members)
            m_jobs.finished(member.first);
    };
    members.push_back(std::move(first));
    try {
        m_db->begin();
    } catch (...) {
        members.front().second.fail(std::current_exception());
        finish();
        return;
    }
    WriteTurn turn(*m_db, *this, members.front().first, false);
    const auto started = std::chrono::steady_clock::now();
    for (std::size_t at = 0;; ++at) {
        const Job &job = members[at].second;
        try {
            m_db->exec(u"SAVEPOINT grouped_write"_s);
            settles.push_back(job.run(turn));
            m_db->exec(u"RELEASE grouped_write"_s);
        } catch (...) {
            job.fail(std::current_exception());
            settles.push_back({});
            try {
                m_db->exec(u"ROLLBACK TO grouped_write"_s);
                m_db->exec(u"RELEASE grouped_write"_s);
            } catch (const SqlError &) {
                // The engine ended the whole transaction (a full disk, an I/O error): the
                // group's other writes are lost with it, and say so now.
                break;
            }
        }
        // Each member waits for the whole group: past a few syncs' time, the next is
        // better served by a group of its own.
        if (members.size() >= std::size_t(maxGroupMembers) || std::chrono::steady_clock::now() - started >= maxGroupRun)
            break;
        std::optional<Taken> next = m_jobs.tryTake([](const QString &, const Job &each) { return each.grouped; });
        if (!next)
            break;
        members.push_back(std::move(*next));
    }
    std::exception_ptr failure;
    try {
        m_db->commit();
    } catch (...) {
        failure = std::current_exception();
        try {
            m_db->exec(u"ROLLBACK"_s);
        } catch (const SqlError &) {
            // The engine already rolled it back.
        }
    }
    for (std::size_t at = 0; at < members.size(); ++at) {
        if (!settles[at])
            continue; // failed alone, and settled then
        if (failure)
            members[at].second.fail(failure);
        else
            settles[at]();
    }
    finish();
}

void WriteQueue::announce(const std::function<void()> &what)
{
    if (what)
        QMetaObject::invokeMethod(&m_servingThread, what, Qt::QueuedConnection);
}

} // namespace orvenna::server
