#include "core/supabase/keychain_session_store.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace orvenna {

namespace {

// Starts the job and calls `done` once, with its error, or with OtherError when the
// store does not answer in time (a late answer is then ignored).
void runJob(QKeychain::Job *job, std::function<void(QKeychain::Error)> done)
{
    auto settled = std::make_shared<bool>(false);
    auto finish = [settled, done = std::move(done)](QKeychain::Error error) {
        if (std::exchange(*settled, true))
            return;
        done(error);
    };
    QObject::connect(job, &QKeychain::Job::finished, job, [finish](QKeychain::Job *finished) { finish(finished->error()); });
    QTimer::singleShot(KeychainSessionStore::answerTimeout, job, [finish] { finish(QKeychain::OtherError); });
    job->setAutoDelete(true);
    job->start();
}

} // namespace

KeychainSessionStore::KeychainSessionStore(QString service, QString fallbackFolder, QObject *parent)
    : QObject(parent)
    , m_service(std::move(service))
    , m_fallback(std::move(fallbackFolder))
{
}

QCoro::Task<std::optional<QByteArray>> KeychainSessionStore::load(QString key)
{
    const QPointer<KeychainSessionStore> self(this);
    while (self && m_writing)
        co_await qCoro(this, &KeychainSessionStore::writesSettled);
    if (!self)
        co_return std::nullopt;
    if (m_keychainUsable) {
        auto *job = new QKeychain::ReadPasswordJob(m_service);
        job->setKey(key);
        auto answer = std::make_shared<std::optional<std::pair<QKeychain::Error, QByteArray>>>();
        runJob(job, [answer, job](QKeychain::Error error) {
            *answer = std::pair(error, error == QKeychain::NoError ? job->binaryData() : QByteArray());
        });
        while (!*answer)
            co_await qCoro(job, &QKeychain::Job::finished, answerTimeout);
        if (!self)
            co_return std::nullopt;
        const auto &[error, value] = **answer;
        if (error == QKeychain::NoError)
            co_return value;
        // Not in the store: a value written while the store was away may be in the file.
        if (error != QKeychain::EntryNotFound)
            m_keychainUsable = false;
    }
    co_return m_fallback.read(key);
}

void KeychainSessionStore::save(const QString &key, const QByteArray &value)
{
    enqueue({key, value});
}

void KeychainSessionStore::remove(const QString &key)
{
    enqueue({key, std::nullopt});
}

void KeychainSessionStore::flush()
{
    if (!m_writing)
        return;
    QEventLoop writing;
    connect(this, &KeychainSessionStore::writesSettled, &writing, &QEventLoop::quit);
    writing.exec();
}

void KeychainSessionStore::enqueue(Write write)
{
    m_pending.append(std::move(write));
    if (!m_writing) {
        m_writing = true;
        startNextWrite();
    }
}

void KeychainSessionStore::startNextWrite()
{
    while (!m_pending.isEmpty() && !m_keychainUsable)
        applyToFile(m_pending.takeFirst());
    if (m_pending.isEmpty()) {
        m_writing = false;
        emit writesSettled();
        return;
    }
    const Write write = m_pending.takeFirst();
    QKeychain::Job *job = nullptr;
    if (write.value) {
        auto *writeJob = new QKeychain::WritePasswordJob(m_service);
        writeJob->setBinaryData(*write.value);
        job = writeJob;
    } else {
        job = new QKeychain::DeletePasswordJob(m_service);
    }
    job->setKey(write.key);
    const QPointer<KeychainSessionStore> self(this);
    runJob(job, [self, write](QKeychain::Error error) {
        if (self)
            self->finishWrite(write, error == QKeychain::NoError || (!write.value && error == QKeychain::EntryNotFound));
    });
}

void KeychainSessionStore::finishWrite(const Write &write, bool stored)
{
    if (!stored)
        m_keychainUsable = false;
    // Stored: no copy stays behind in the file. Not stored: the file takes it.
    if (stored)
        m_fallback.remove(write.key);
    else
        applyToFile(write);
    startNextWrite();
}

void KeychainSessionStore::applyToFile(const Write &write)
{
    if (write.value)
        m_fallback.save(write.key, *write.value);
    else
        m_fallback.remove(write.key);
}

} // namespace orvenna
