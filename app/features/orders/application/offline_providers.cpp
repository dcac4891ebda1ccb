#include "features/orders/application/offline_providers.h"

#include "core/errors/app_exception.h"
#include "core/supabase/supabase_providers.h"
#include "data/sync/network_connectivity_monitor.h"
#include "data/sync/sync_scheduler.h"
#include "features/orders/application/order_draft_controller.h"
#include "features/orders/application/orders_providers.h"

namespace orvenna {

namespace {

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
    // Held by the connectivity listener, so it goes with this value.
    auto scheduler = std::make_shared<SyncScheduler>(ref.watch(syncServiceProvider), restaurantId);
    ref.listen(connectivityProvider, [scheduler](const AsyncValue<QList<ConnectionKind>> &kinds) {
        if (kinds.value() && !kinds.error() && hasConnection(*kinds.value()))
            scheduler->request();
    });
    // The backend coming back is news even when the device's connection never went away.
    SupabaseClient *client = ref.watch(supabaseClientProvider);
    QObject::connect(client, &SupabaseClient::backendReachableChanged, scheduler.get(),
        [scheduler = scheduler.get()](bool reachable) {
            if (reachable)
                scheduler->request();
            else
                scheduler->expectQueued();
        });
    const std::shared_ptr<RealtimeClient> realtime = ref.watch(realtimeClientProvider);
    QObject::connect(realtime.get(), &RealtimeClient::channelJoined, scheduler.get(), &SyncScheduler::request);
    scheduler->request();
    return true;
});

} // namespace orvenna
