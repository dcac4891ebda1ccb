#pragma once

#include "core/state/provider_container.h"
#include "data/local/pending_operation.h"
#include "features/orders/domain/course.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The orders' writes from the kitchen, the pass and this device's queue. The boards
// follow live feeds, which bring each change back by themselves: nothing is read
// again here. A failure leaves as an AppException.
namespace orvenna::OrdersActions {

// The kitchen's board.
QCoro::Task<> markOutgoing(ProviderContainer &state, QString restaurantId, QString orderId, int tableNumber);
QCoro::Task<> recallOrder(ProviderContainer &state, QString restaurantId, QString orderId);
QCoro::Task<> cancelOrder(ProviderContainer &state, QString restaurantId, QString orderId, QString reason);
// «Marcia»: the order's next held course goes to be made.
QCoro::Task<> fireCourse(ProviderContainer &state, QString restaurantId, QString orderId, Course course);

// The dining room at the pass.
QCoro::Task<> acknowledgeOutgoing(ProviderContainer &state, QString restaurantId, QString departureId);
QCoro::Task<> markDelivered(ProviderContainer &state, QString restaurantId, QString departureId);
QCoro::Task<> reportProblem(ProviderContainer &state, QString restaurantId, QString departureId, QString note);

// The orders this device keeps: sends one again now, and answers the row when it is
// still queued afterwards.
QCoro::Task<std::optional<PendingOperation>> retryQueued(
    ProviderContainer &state, QString restaurantId, QString operationId);
QCoro::Task<> discardQueued(ProviderContainer &state, QString restaurantId, QString operationId);

} // namespace orvenna::OrdersActions
