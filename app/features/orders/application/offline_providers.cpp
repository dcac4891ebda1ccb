#include "features/orders/application/offline_providers.h"

#include "core/errors/app_exception.h"
#include "data/sync/network_connectivity_monitor.h"
#include "features/orders/application/order_draft_controller.h"
#include "features/orders/application/orders_providers.h"

namespace orvenna {

namespace {

// Replays are started and not awaited: what they report reaches no screen, and a
// failure of the local database must not escape into the event loop.
QCoro::Task<> replayDetached(std::shared_ptr<SyncService> service, QString restaurantId)
{
    try {
        co_await service->sync(restaurantId);
    } catch (const std::exception &error) {
        qWarning("Sincronizzazione non riuscita: %s", error.what());
    }
}

QCoro::Task<> readQueue(
    FeedRef<QList<PendingOperation>> feed, std::shared_ptr<SyncService> service, QString restaurantId)
{
    try {
        feed.setData(co_await service->queued(restaurantId));
    } catch (...) {
        feed.setError(AppException::from(std::current_exception()));
    }
}

} // namespace

const Provider<std::shared_ptr<AppDatabase>> appDatabaseProvider([](Ref) { return std::make_shared<AppDatabase>(); });

const Provider<std::shared_ptr<ConnectivityMonitor>> connectivityMonitorProvider(
    [](Ref) -> std::shared_ptr<ConnectivityMonitor> { return std::make_shared<NetworkConnectivityMonitor>(); });

const Provider<std::shared_ptr<SyncService>> syncServiceProvider([](Ref ref) {
    return std::make_shared<SyncService>(
        ref.watch(appDatabaseProvider), ref.watch(ordersRepositoryProvider), ref.watch(connectivityMonitorProvider));
});

const FeedProvider<QList<ConnectionKind>> connectivityProvider([](FeedRef<QList<ConnectionKind>> feed) {
    const std::shared_ptr<ConnectivityMonitor> monitor = feed.watch(connectivityMonitorProvider);
    feed.setData(monitor->currentKinds());
    const auto changed = QObject::connect(monitor.get(), &ConnectivityMonitor::kindsChanged, monitor.get(),
        [feed](const QList<ConnectionKind> &kinds) { feed.setData(kinds); });
    feed.onDispose([changed] { QObject::disconnect(changed); });
});

const Provider<bool> isOnlineProvider([](Ref ref) {
    const AsyncValue<QList<ConnectionKind>> kinds = ref.watch(connectivityProvider);
    if (!kinds.value() || kinds.error())
        return true;
    return hasConnection(*kinds.value());
});

const FeedFamilyProvider<QList<PendingOperation>> offlineQueueProvider(
    [](FeedRef<QList<PendingOperation>> feed, QString restaurantId) {
        const std::shared_ptr<SyncService> service = feed.watch(syncServiceProvider);
        const std::shared_ptr<OrderDraftController> draft = feed.watch(orderDraftControllerProvider);
        const auto reread = [feed, service, restaurantId](const QString &changed) {
            if (changed == restaurantId)
                readQueue(feed, service, restaurantId);
        };
        const QList<QMetaObject::Connection> connections{
            QObject::connect(service.get(), &SyncService::queueChanged, service.get(), reread),
            QObject::connect(draft.get(), &OrderDraftController::queued, draft.get(), reread),
        };
        feed.onDispose([connections] {
            for (const QMetaObject::Connection &connection : connections)
                QObject::disconnect(connection);
        });
        readQueue(feed, service, restaurantId);
    });

const FamilyProvider<bool> syncBootstrapProvider([](Ref ref, QString restaurantId) {
    const std::shared_ptr<SyncService> service = ref.watch(syncServiceProvider);
    ref.listen(connectivityProvider, [service, restaurantId](const AsyncValue<QList<ConnectionKind>> &kinds) {
        if (kinds.value() && !kinds.error() && hasConnection(*kinds.value()))
            replayDetached(service, restaurantId);
    });
    replayDetached(service, restaurantId);
    return true;
});

} // namespace orvenna
