#include "features/orders/application/orders_providers.h"

#include "core/supabase/supabase_providers.h"
#include "features/orders/application/offline_providers.h"

namespace orvenna {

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

} // namespace orvenna
