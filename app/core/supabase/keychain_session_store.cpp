#include "core/supabase/keychain_session_store.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace orvenna {

namespace {

// The store's jobs only answer asynchronously; the session is read once at start and
// written on sign-in and refresh, so waiting here is cheap. A store that does not
// answer in time counts as absent.
QKeychain::Error runToEnd(QKeychain::Job &job)
{
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    job.setAutoDelete(false);
    job.start();
    if (!finished)
        loop.exec();
    return finished ? job.error() : QKeychain::OtherError;
}

} // namespace

KeychainSessionStore::KeychainSessionStore(QString service, QString fallbackFolder)
    : m_service(std::move(service))
    , m_fallback(std::move(fallbackFolder))
{
}

std::optional<QByteArray> KeychainSessionStore::load(const QString &key)
{
    if (m_keychainUsable) {
        QKeychain::ReadPasswordJob job(m_service);
        job.setKey(key);
        const QKeychain::Error error = runToEnd(job);
        if (error == QKeychain::NoError)
            return job.binaryData();
        // Not in the store: a value written while the store was away may be in the file.
        if (error != QKeychain::EntryNotFound)
            m_keychainUsable = false;
    }
    return m_fallback.load(key);
}

void KeychainSessionStore::save(const QString &key, const QByteArray &value)
{
    if (m_keychainUsable) {
        QKeychain::WritePasswordJob job(m_service);
        job.setKey(key);
        job.setBinaryData(value);
        if (runToEnd(job) == QKeychain::NoError) {
            m_fallback.remove(key); // no copy stays behind in the file
            return;
        }
        m_keychainUsable = false;
    }
    m_fallback.save(key, value);
}

void KeychainSessionStore::remove(const QString &key)
{
    if (m_keychainUsable) {
        QKeychain::DeletePasswordJob job(m_service);
        job.setKey(key);
        const QKeychain::Error error = runToEnd(job);
        if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
            m_keychainUsable = false;
    }
    m_fallback.remove(key);
}

} // namespace orvenna
