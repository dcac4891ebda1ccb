/*
 * Takes finished messages from other threads and hands them one at a time to libcurl on a single
 * worker thread. enqueue() and run() meet at m_queue under m_mutex, with m_wake signalling new
 * work or a stop. run() picks the message due first, calls deliver() with the mutex released, and
 * puts a failed one back with a later due time. On shutdown the destructor sets m_stopping, then
 * m_cutShort, which the progress callback polls to abort a running transfer, and joins the thread.
 */
#include "mail/smtp_queue.h"

#include <QRegularExpression>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace orvenna::server {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Pauses before each further attempt: a mail server that is restarting is back within
// the first ones, one that is down for longer gets a quarter of an hour in all.
constexpr std::array kRetryPauses = {2s, 15s, 60s, 300s, 600s};
constexpr long kConnectSeconds = 10;
constexpr long kDeliverySeconds = 30;

struct Upload {
    const QByteArray &data;
    qsizetype offset = 0;
};

// Copies the next slice for libcurl and returns its length; returning 0 ends the body. With 150
// bytes of data and a 100-byte buffer, successive calls return 100, 50 and 0.
size_t readUpload(char *buffer, size_t size, size_t count, void *user)
{
    auto *upload = static_cast<Upload *>(user);
    const size_t left = size_t(upload->data.size() - upload->offset);
    const size_t n = std::min(left, size * count);
    std::memcpy(buffer, upload->data.constData() + upload->offset, n);
    upload->offset += qsizetype(n);
    return n;
}

// Non-zero makes libcurl give up: the server is stopping.
int progress(void *cutShort, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<std::atomic<bool> *>(cutShort)->load() ? 1 : 0;
}

} // namespace

SmtpQueue::SmtpQueue(const QString &smtpUrl, const QString &from)
    : m_smtpUrl(smtpUrl)
    , m_from(from)
{
    // Once, before any thread uses libcurl.
    static const bool curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Q_UNUSED(curlReady);
    // Started last because run() uses the mutex, queue and flags at once, and they must already be
    // constructed.
    m_thread = std::thread([this] { run(); });
}

SmtpQueue::~SmtpQueue()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    // Set after m_stopping, so that when an aborted delivery returns, run() finds m_stopping true
    // and logs the message instead of queueing it again.
    m_cutShort = true;
    m_wake.notify_all();
    m_thread.join();
}

bool SmtpQueue::enqueue(const QByteArray &content, const QString &to, const QString &subject)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopping || m_queue.size() >= maxQueued)
            return false;
        // Due at once, so it goes ahead of messages still waiting out a retry pause.
        m_queue.push_back(
            Pending{.content = content, .to = to, .subject = subject, .attempts = 0, .due = Clock::now()});
    }
    m_wake.notify_one();
    return true;
}

void SmtpQueue::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        const auto next = std::min_element(
            m_queue.begin(), m_queue.end(), [](const Pending &a, const Pending &b) { return a.due < b.due; });
        if (next == m_queue.end()) {
            m_wake.wait(lock);
            continue;
        }
        if (next->due > Clock::now()) {
            // A new message or a stop also ends this wait early; the loop then chooses again,
            // since the new message may be due sooner.
            m_wake.wait_until(lock, next->due);
            continue;
        }
        Pending message = std::move(*next);
        m_queue.erase(next);
        // A delivery can take many seconds, and enqueue() must not block on the mutex meanwhile.
        // The message is out of the queue by now, so it does not count towards maxQueued while in
        // flight.
        lock.unlock();
        const QString failure = deliver(message);
        lock.lock();
        if (failure.isEmpty())
            continue;
        ++message.attempts;
        if (m_stopping) {
            qWarning("orvenna-server: e-mail to %s (\"%s\") not sent: the server stopped first", qPrintable(message.to),
                qPrintable(message.subject));
            continue;
        }
        // The first failure waits kRetryPauses[0], 2 s, and the fifth waits the last, 600 s. A
        // sixth failure makes attempts 6, more than the five pauses, and the message is dropped.
        if (message.attempts > int(kRetryPauses.size())) {
            qWarning("orvenna-server: e-mail to %s (\"%s\") given up after %d attempts: %s", qPrintable(message.to),
                qPrintable(message.subject), message.attempts, qPrintable(failure));
            continue;
        }
        const auto pause = kRetryPauses[std::size_t(message.attempts - 1)];
        qWarning("orvenna-server: e-mail to %s not sent yet (%s); trying again in %lld s", qPrintable(message.to),
            qPrintable(failure), static_cast<long long>(pause.count()));
        message.due = Clock::now() + pause;
        m_queue.push_back(std::move(message));
    }
    for (const Pending &message : m_queue)
        qWarning("orvenna-server: e-mail to %s (\"%s\") not sent: the server stopped first", qPrintable(message.to),
            qPrintable(message.subject));
}

QString SmtpQueue::deliver(const Pending &message)
{
    const QUrl url(m_smtpUrl);
    CURL *curl = curl_easy_init();
    if (!curl)
        return u"cannot start libcurl"_s;
    Upload upload{message.content};
    // The credentials reach libcurl through their own options below, already percent-decoded by
    // QUrl, so the URL goes without them.
    const QByteArray server = url.adjusted(QUrl::RemoveUserInfo).toString().toUtf8();
    const QByteArray user = url.userName().toUtf8();
    const QByteArray password = url.password().toUtf8();
    // "Name <addr>" or a bare address: the envelope wants the address alone.
    static const QRegularExpression bracketed(u"<([^>]+)>"_s);
    const QRegularExpressionMatch match = bracketed.match(m_from);
    const QByteArray fromAddress = '<' + (match.hasMatch() ? match.captured(1) : m_from.trimmed()).toUtf8() + '>';
    const QByteArray to = '<' + message.to.toUtf8() + '>';
    curl_slist *recipients = curl_slist_append(nullptr, to.constData());
    curl_easy_setopt(curl, CURLOPT_URL, server.constData());
    if (!user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, fromAddress.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // libcurl must not use signals for its timeouts in a program with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kDeliverySeconds);
    // libcurl calls the progress callback only when this is 0; otherwise a stop would have to wait
    // until the transfer ends or times out.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &m_cutShort);
    const CURLcode result = curl_easy_perform(curl);
    // Stays 0 when no reply arrived, for example when the connection failed; the failure text is
    // then libcurl's alone.
    long reply = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
    // libcurl does not copy the list, so it must live until the transfer is over.
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    if (result == CURLE_OK)
        return {};
    return reply > 0
        ? u"%1 (the mail server answered %2)"_s.arg(QString::fromUtf8(curl_easy_strerror(result))).arg(reply)
        : QString::fromUtf8(curl_easy_strerror(result));
}

} // namespace orvenna::server
