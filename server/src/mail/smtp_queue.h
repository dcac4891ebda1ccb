#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace orvenna::server {

// Delivers e-mail through SMTP (libcurl) from a thread of its own, so a slow or
// unreachable mail server never holds up a request. A failed delivery is tried again
// after a growing pause; one that never succeeds, or is still queued when the server
// stops, is logged (recipient and subject only: the body holds codes and links).
class SmtpQueue {
public:
    // More waiting messages than this means the mail server is gone; refuse new ones.
    static constexpr std::size_t maxQueued = 1000;

    SmtpQueue(const QString &smtpUrl, const QString &from);
    ~SmtpQueue();
    SmtpQueue(const SmtpQueue &) = delete;
    SmtpQueue &operator=(const SmtpQueue &) = delete;

    // `content` is the whole message; false when the queue is full.
    bool enqueue(const QByteArray &content, const QString &to, const QString &subject);

private:
    using Clock = std::chrono::steady_clock;
    struct Pending {
        QByteArray content;
        QString to;
        QString subject;
        int attempts = 0;
        Clock::time_point due;
    };

    void run();
    // Empty on success, otherwise why it failed.
    QString deliver(const Pending &message);

    const QString m_smtpUrl;
    const QString m_from;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Pending> m_queue; // guarded by m_mutex
    bool m_stopping = false; // guarded by m_mutex
    std::atomic<bool> m_cutShort = false; // read by libcurl's progress callback
    std::thread m_thread;
};

} // namespace orvenna::server
