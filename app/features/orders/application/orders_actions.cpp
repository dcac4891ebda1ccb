#include "features/orders/application/orders_actions.h"

#include "features/orders/application/orders_providers.h"

#include <algorithm>

namespace orvenna::OrdersActions {

QCoro::Task<> markOutgoing(ProviderContainer &state, QString restaurantId, QString orderId, int tableNumber)
{
    return state.read(ordersRepositoryProvider)->markOutgoing(orderId, restaurantId, tableNumber);
}

QCoro::Task<> recallOrder(ProviderContainer &state, QString restaurantId, QString orderId)
{
    return state.read(ordersRepositoryProvider)->recallOrder(orderId, restaurantId);
}

QCoro::Task<> cancelOrder(ProviderContainer &state, QString restaurantId, QString orderId, QString reason)
{
    return state.read(ordersRepositoryProvider)->cancelOrder(orderId, reason, restaurantId);
}

QCoro::Task<> fireCourse(ProviderContainer &state, QString restaurantId, QString orderId, Course course)
{
    return state.read(ordersRepositoryProvider)->fireCourse(orderId, restaurantId, course);
}

QCoro::Task<> acknowledgeOutgoing(ProviderContainer &state, QString restaurantId, QString departureId)
{
    return state.read(ordersRepositoryProvider)->acknowledgeOutgoing(departureId, restaurantId);
}

QCoro::Task<> markDelivered(ProviderContainer &state, QString restaurantId, QString departureId)
{
    return state.read(ordersRepositoryProvider)->markDelivered(departureId, restaurantId);
}

QCoro::Task<> reportProblem(ProviderContainer &state, QString restaurantId, QString departureId, QString note)
{
    return state.read(ordersRepositoryProvider)->reportProblem(departureId, note, restaurantId);
}

QCoro::Task<std::optional<PendingOperation>> retryQueued(
    ProviderContainer &state, QString restaurantId, QString operationId)
{
    const std::shared_ptr<SyncService> sync = state.read(syncServiceProvider);
    co_await sync->retryNow(restaurantId, operationId);
    const QList<PendingOperation> left = co_await sync->queued(restaurantId);
    const auto still = std::find_if(
        left.begin(), left.end(), [&operationId](const PendingOperation &row) { return row.id == operationId; });
    co_return still == left.end() ? std::nullopt : std::optional(*still);
}

QCoro::Task<> discardQueued(ProviderContainer &state, QString restaurantId, QString operationId)
{
    return state.read(syncServiceProvider)->discard(restaurantId, operationId);
}

} // namespace orvenna::OrdersActions
