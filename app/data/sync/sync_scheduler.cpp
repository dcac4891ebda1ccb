#include "data/sync/sync_scheduler.h"

#include <QPointer>

namespace orvenna {

SyncScheduler::SyncScheduler(std::shared_ptr<SyncService> service, QString restaurantId, QObject *parent)
    : QObject(parent)
    , m_service(std::move(service))
    , m_restaurantId(std::move(restaurantId))
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &SyncScheduler::request);
}

void SyncScheduler::request()
{
    m_retry.stop();
    if (m_running) {
        m_again = true;
        return;
    }
    run();
}

void SyncScheduler::expectQueued()
{
    if (!m_retry.isActive())
        m_retry.start(m_backoff.next());
}

QCoro::Task<> SyncScheduler::run()
{
    const QPointer<SyncScheduler> self(this);
    const std::shared_ptr<SyncService> service = m_service;
    const QString restaurantId = m_restaurantId;
    m_running = true;
    do {
        m_again = false;
        bool unsent = false;
        try {
            const SyncReport report = co_await service->sync(restaurantId);
            unsent = report.remaining > 0;
        } catch (const std::exception &error) {
            // A failure of the local database: what it held is still there to send.
            qWarning("Sincronizzazione non riuscita: %s", error.what());
            unsent = true;
        }
        if (!self)
            co_return;
        if (!unsent)
            m_backoff.reset();
        else if (!m_again && !m_retry.isActive())
            m_retry.start(m_backoff.next());
    } while (m_again);
    m_running = false;
}

} // namespace orvenna
