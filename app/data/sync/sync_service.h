#pragma once

#include "data/local/app_database.h"
#include "data/sync/connectivity_monitor.h"
#include "data/sync/order_sender.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <deque>
#include <exception>
#include <memory>

namespace orvenna {

// The result of one replay run.
struct SyncReport {
    // Operations accepted and deleted.
    int sent = 0;
    // Operations whose attempt failed in this run.
    int failed = 0;
    // The last failure met; null when none.
    std::exception_ptr lastFailure;
    // Rows the run read and did not send: worth another run later.
    int remaining = 0;
};

// Replays the offline queue of a restaurant through the order sender, with each
// order's own idempotency key, and counts refusals against the rows. Only a refusal
// counts: a failure that may pass (no connection, a failing or busy server) ends the
// run and leaves the row and those after it as they were, to be sent by a later run.
//
// Runs for one restaurant never overlap: a run started while another is in flight
// waits for it and then makes its own pass, so no row is sent twice by two runs at
// once and no refusal is counted twice.
class SyncService : public QObject {
    Q_OBJECT

public:
    SyncService(std::shared_ptr<AppDatabase> database, std::shared_ptr<OrderSender> sender,
        std::shared_ptr<ConnectivityMonitor> connectivity, QObject *parent = nullptr);

    bool isOnline() const;
    const std::shared_ptr<ConnectivityMonitor> &connectivity() const { return m_connectivity; }

    // One replay run for the restaurant. A failure of the local database ends the
    // run with that failure.
    QCoro::Task<SyncReport> sync(QString restaurantId);

    // The restaurant's queue as it stands, rows given up included, oldest first.
    QCoro::Task<QList<PendingOperation>> queued(QString restaurantId);
    // The user's "Riprova": the row is pending again with a fresh count, and a run starts.
    QCoro::Task<SyncReport> retryNow(QString restaurantId, QString id);
    // The user's "Elimina": the row leaves the queue unsent. A run sending it meanwhile
    // may still deliver it; the backend then has it once.
    QCoro::Task<> discard(QString restaurantId, QString id);

signals:
    // A row of the restaurant was sent, refused, retried or discarded.
    void queueChanged(const QString &restaurantId);

private:
    struct Turn;

    QCoro::Task<SyncReport> replayQueue(QString restaurantId);
    QCoro::Task<> replay(QString restaurantId, PendingOperation operation);
    void endTurn(const QString &restaurantId);

    std::shared_ptr<AppDatabase> m_database;
    std::shared_ptr<OrderSender> m_sender;
    std::shared_ptr<ConnectivityMonitor> m_connectivity;
    // Restaurants with a run in flight, each with the runs waiting for their turn.
    QHash<QString, std::deque<std::coroutine_handle<>>> m_running;
};

} // namespace orvenna
