#include "auth/password_work.h"

#include "auth/password_hash.h"

#include <QCoro/QCoroFuture>
#include <QPromise>

#include <memory>

namespace orvenna::server {

PasswordWork::PasswordWork(int threads)
    : m_jobs({.waiting = maxWaitingPerCaller, .running = 1})
{
    for (int i = 0; i < threads; ++i) {
        m_threads.emplace_back([this] {
            while (std::optional<std::pair<QString, std::function<void()>>> next = m_jobs.take()) {
                next->second();
                m_jobs.finished(next->first);
            }
        });
    }
}

PasswordWork::~PasswordWork()
{
    m_jobs.stop();
    for (std::thread &thread : m_threads)
        thread.join();
}

namespace {

template <typename T> QCoro::Task<T> awaited(QFuture<T> future)
{
    co_return co_await future;
}

} // namespace

// Not coroutines themselves: a coroutine's parameters captured by a lambda inside it
// are not reliably copied by every compiler.
template <typename T> QCoro::Task<T> PasswordWork::run(const QString &caller, std::function<T()> work)
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    const bool queued = m_jobs.push(caller, [promise, work = std::move(work)] {
        try {
            promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    if (!queued)
        throw Busy();
    return awaited(std::move(future));
}

QCoro::Task<QByteArray> PasswordWork::hash(const QString &caller, const QString &password)
{
    return run<QByteArray>(caller, [password] { return hashPassword(password); });
}

QCoro::Task<bool> PasswordWork::verify(const QString &caller, const QByteArray &stored, const QString &password)
{
    return run<bool>(caller, [stored, password] { return verifyPasswordOrDummy(stored, password); });
}

} // namespace orvenna::server
