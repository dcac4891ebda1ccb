#include "features/orders/application/orders_providers.h"

#include "core/errors/app_exception.h"
#include "core/supabase/supabase_providers.h"
#include "data/sync/sync_providers.h"
#include "data/sync/sync_scheduler.h"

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

const Provider<std::shared_ptr<OrdersRepository>> ordersRepositoryProvider(
    [](Ref ref) { return std::make_shared<OrdersRepository>(*ref.watch(supabaseClientProvider)); });

const FeedFamilyProvider<LiveListValue<Order>> activeOrdersProvider(
    [](FeedRef<LiveListValue<Order>> feed, QString restaurantId) {
        const auto repository = feed.watch(ordersRepositoryProvider);
        const auto realtime = feed.watch(realtimeClientProvider);
        feedLiveList<Order>(feed, [&](auto publish, auto fail, auto health) {
            return repository->watchOrders(*realtime, restaurantId, publish, fail, health);
        });
    });

const FeedFamilyProvider<LiveListValue<KitchenDeparture>> openDeparturesProvider(
    [](FeedRef<LiveListValue<KitchenDeparture>> feed, QString restaurantId) {
        const auto repository = feed.watch(ordersRepositoryProvider);
        const auto realtime = feed.watch(realtimeClientProvider);
        feedLiveList<KitchenDeparture>(feed, [&](auto publish, auto fail, auto health) {
            return repository->watchDepartures(*realtime, restaurantId, publish, fail, health);
        });
    });

const FamilyProvider<AsyncValue<QList<Order>>> orderHistoryProvider(
    [](Ref ref, QString restaurantId) { return ref.watch(ordersRepositoryProvider)->fetchHistory(restaurantId); });

const Provider<std::shared_ptr<OrderDraftController>> orderDraftControllerProvider([](Ref ref) {
    return std::make_shared<OrderDraftController>(ref.read(ordersRepositoryProvider), ref.read(appDatabaseProvider));
});

const Provider<std::shared_ptr<SyncService>> syncServiceProvider([](Ref ref) {
    return std::make_shared<SyncService>(
        ref.watch(appDatabaseProvider), ref.watch(ordersRepositoryProvider), ref.watch(connectivityMonitorProvider));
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
