#pragma once

#include "work/fair_queue.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <thread>
#include <vector>

namespace orvenna::server {

// Password hashing and checking (argon2id, a deliberately slow function) on worker
// threads of their own, so that no sign-in holds up the thread that serves everyone.
// Callers, keyed by where they come from, take turns and may each have only a couple
// of checks waiting: a flood of sign-ins from one network delays the others' by a
// check or two, and is itself refused.
class PasswordWork {
public:
    // Enough for the devices of one restaurant behind one address signing in together.
    static constexpr int maxWaitingPerCaller = 8;

    explicit PasswordWork(int threads);
    ~PasswordWork();
    PasswordWork(const PasswordWork &) = delete;
    PasswordWork &operator=(const PasswordWork &) = delete;

    // The hash to store for `password`. Throws Busy, at once, when `caller` has its
    // share waiting.
    QCoro::Task<QByteArray> hash(const QString &caller, const QString &password);
    // Whether `password` matches `stored`; an empty `stored` costs as much and is false.
    QCoro::Task<bool> verify(const QString &caller, const QByteArray &stored, const QString &password);

    struct Busy : std::exception {
        const char *what() const noexcept override { return "too many password checks waiting"; }
    };

private:
    template <typename T> QCoro::Task<T> run(const QString &caller, std::function<T()> work);

    FairQueue<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
};

} // namespace orvenna::server
