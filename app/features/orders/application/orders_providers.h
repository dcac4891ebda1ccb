#pragma once

#include "core/state/provider_container.h"
#include "core/supabase/live_list_feed.h"
#include "features/orders/application/order_draft_controller.h"
#include "features/orders/data/orders_repository.h"

#include <memory>

namespace orvenna {

extern const Provider<std::shared_ptr<OrdersRepository>> ordersRepositoryProvider;
// Per restaurant: its active orders, following every change of orders and departures.
extern const FeedFamilyProvider<LiveListValue<Order>> activeOrdersProvider;
// Per restaurant: the departures not yet delivered.
extern const FeedFamilyProvider<LiveListValue<KitchenDeparture>> openDeparturesProvider;
// Per restaurant: the 50 most recent orders, read once per watch.
extern const FamilyProvider<AsyncValue<QList<Order>>> orderHistoryProvider;
// The one draft of this device, kept for the whole run.
extern const Provider<std::shared_ptr<OrderDraftController>> orderDraftControllerProvider;

} // namespace orvenna
