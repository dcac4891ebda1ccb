#pragma once

#include "core/state/retry_backoff.h"
#include "data/sync/sync_service.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

namespace orvenna {

// Keeps one restaurant's offline queue replaying for as long as it lives: a run
// whenever asked (the session starts, a connection or the backend comes back), and
// while a run leaves rows unsent, another after a growing pause, so that nothing
// waits in the queue for a restart. Requests made during a run fold into one more
// run after it.
class SyncScheduler : public QObject {
    Q_OBJECT

public:
    SyncScheduler(std::shared_ptr<SyncService> service, QString restaurantId, QObject *parent = nullptr);

    // A run now, or right after the one in progress.
    void request();
    // The backend stopped answering: a row may be queued now, so look again after a pause.
    void expectQueued();
    // Whether a later run is already planned.
    bool retryPlanned() const { return m_retry.isActive(); }

private:
    QCoro::Task<> run();

    std::shared_ptr<SyncService> m_service;
    QString m_restaurantId;
    QTimer m_retry;
    RetryBackoff m_backoff{std::chrono::seconds(1), std::chrono::seconds(60)};
    bool m_running = false;
    bool m_again = false;
};

} // namespace orvenna
