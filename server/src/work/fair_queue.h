#pragma once

#include <QHash>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace orvenna::server {

// Jobs of many callers for a few worker threads, served caller by caller in turn
// rather than first come, first served, so one caller's burst delays another's job
// by at most one job of each caller ahead of it. A caller may have only so many jobs
// waiting, and only so many running at once, so that the others always find a thread.
template <typename Job> class FairQueue {
public:
    struct Shares {
        int waiting = 1; // jobs of one caller waiting at most
        int running = 1; // jobs of one caller running at once at most
    };

    explicit FairQueue(Shares shares)
        : m_shares(shares)
    {
    }

    // False when `caller` already has its share of jobs waiting, or the queue stopped.
    bool push(const QString &caller, Job job)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (m_stopping)
                return false;
            std::deque<Job> &jobs = m_waiting[caller];
            if (qsizetype(jobs.size()) >= m_shares.waiting)
                return false;
            if (jobs.empty())
                m_turns.push_back(caller);
            jobs.push_back(std::move(job));
        }
        m_wake.notify_all();
        return true;
    }

    // The job whose turn it is among callers below their running share, with its
    // caller; waits for one. None once the queue stops. Its caller is counted as
    // running it until finished() is called for it.
    std::optional<std::pair<QString, Job>> take()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_stopping)
                return std::nullopt;
            for (auto turn = m_turns.begin(); turn != m_turns.end(); ++turn) {
                const QString caller = *turn;
                if (m_running.value(caller) >= m_shares.running)
                    continue;
                m_turns.erase(turn);
                auto jobs = m_waiting.find(caller);
                Job job = std::move(jobs->front());
                jobs->pop_front();
                if (jobs->empty())
                    m_waiting.erase(jobs);
                else
                    m_turns.push_back(caller);
                ++m_running[caller];
                return std::pair{caller, std::move(job)};
            }
            m_wake.wait(lock);
        }
    }

    void finished(const QString &caller)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (--m_running[caller] <= 0)
                m_running.remove(caller);
        }
        m_wake.notify_all();
    }

    // Wakes every taker with nothing; jobs still waiting are dropped.
    void stop()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_waiting.clear();
            m_turns.clear();
        }
        m_wake.notify_all();
    }

private:
    const Shares m_shares;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    QHash<QString, std::deque<Job>> m_waiting;
    std::deque<QString> m_turns; // callers with jobs waiting, next first
    QHash<QString, int> m_running;
    bool m_stopping = false;
};

} // namespace orvenna::server
