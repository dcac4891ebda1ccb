#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace orvenna::server {

// Jobs of many callers for a few worker threads, served caller by caller in turn
// rather than first come, first served. A caller that had nothing waiting nor running
// goes before those served since they last had nothing, so a caller that sends one job
// at a time waits only for the jobs running, however long the others' backlogs. A caller may
// have only so many jobs waiting, and only so many running at once, so that the others
// always find a thread.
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
            if (jobs.empty() && m_served.contains(caller)) {
                m_turns.push_back(caller);
            } else if (jobs.empty()) {
                // Behind the others that come back so, ahead of every caller served since.
                const auto served = std::find_if(
                    m_turns.begin(), m_turns.end(), [this](const QString &each) { return m_served.contains(each); });
                m_turns.insert(served, caller);
            }
            jobs.push_back(std::move(job));
        }
        // Every taker is idle alike: one is enough, and waking them all costs the pusher.
        m_wake.notify_one();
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
                if (m_running.value(caller) < m_shares.running)
                    return takeTurn(turn);
            }
            m_wake.wait(lock);
        }
    }

    // The job whose turn it is, with its caller, when that caller is below its running
    // share and `fits(caller, job)`; taken and counted as running like take()'s. None
    // otherwise: no job is taken out of its turn, but the turns of `passedOver` (the
    // caller whose job steps aside for the others) are skipped.
    template <typename Fits>
    std::optional<std::pair<QString, Job>> tryTake(const Fits &fits, const QString &passedOver = {})
    {
        const std::lock_guard lock(m_mutex);
        for (auto turn = m_turns.begin(); turn != m_turns.end(); ++turn) {
            const QString caller = *turn;
            if (m_running.value(caller) >= m_shares.running || (!passedOver.isNull() && caller == passedOver))
                continue;
            if (!fits(caller, m_waiting.find(caller)->front()))
                return std::nullopt;
            return takeTurn(turn);
        }
        return std::nullopt;
    }

    // Whether a caller other than `caller` has a job waiting.
    bool othersWaiting(const QString &caller)
    {
        const std::lock_guard lock(m_mutex);
        return std::any_of(m_turns.begin(), m_turns.end(), [&caller](const QString &each) { return each != caller; });
    }

    void finished(const QString &caller)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (--m_running[caller] <= 0) {
                m_running.remove(caller);
                if (!m_waiting.contains(caller))
                    m_served.remove(caller);
            }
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
            m_served.clear();
        }
        m_wake.notify_all();
    }

private:
    // Takes the front job of the caller at `turn`, the mutex held.
    std::pair<QString, Job> takeTurn(std::deque<QString>::iterator turn)
    {
        const QString caller = *turn;
        m_turns.erase(turn);
        auto jobs = m_waiting.find(caller);
        Job job = std::move(jobs->front());
        jobs->pop_front();
        if (jobs->empty())
            m_waiting.erase(jobs);
        else
            m_turns.push_back(caller);
        m_served.insert(caller);
        ++m_running[caller];
        return {caller, std::move(job)};
    }

    const Shares m_shares;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    QHash<QString, std::deque<Job>> m_waiting;
    std::deque<QString> m_turns; // callers with jobs waiting, next first
    QSet<QString> m_served; // callers served since they last had nothing waiting nor running
    QHash<QString, int> m_running;
    bool m_stopping = false;
};

} // namespace orvenna::server
