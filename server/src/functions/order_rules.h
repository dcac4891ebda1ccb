#pragma once

#include "functions/function_call.h"

#include "features/orders/domain/course.h"

#include <QJsonObject>
#include <QString>

namespace orvenna::server {

// The statuses of an order still being worked.
bool isActiveOrderStatus(const QString &status);

// The order with this id in the caller's restaurant; ORDER_NOT_FOUND otherwise.
QJsonObject orderOfRestaurant(FunctionCall &call, const QString &restaurantId, const QString &orderId);
// The departure with this id in the restaurant; DEPARTURE_NOT_FOUND otherwise.
QJsonObject departureOfRestaurant(FunctionCall &call, const QString &restaurantId, const QString &departureId);

// Sets the status of the order and of its items that are still open (neither
// delivered nor cancelled) and fired: a course waiting for «marcia» keeps its status
// until it is fired, unless the whole order is cancelled.
void setOrderStatus(
    FunctionCall &call, const QJsonObject &order, const QString &orderStatus, const QString &itemStatus);

// Records what happened to an order, for the history of the restaurant.
void recordOrderEvent(FunctionCall &call, const QString &restaurantId, const QString &orderId, const QString &type,
    const QJsonObject &metadata = {});

// Cancels an active order, its items too, keeping the reason in the order's history.
void cancelActiveOrder(FunctionCall &call, const QJsonObject &order, const std::optional<QString> &reason);

// The order made outgoing with its departure; returns the departure.
QJsonObject markOrderOutgoing(FunctionCall &call, const QJsonObject &order);
// Puts an order marked outgoing by mistake, in the last 15 minutes, back on the board: its
// departures not yet delivered go, so the dining room no longer waits for it, and it is
// in preparation again. Later, or once handed to the table, it cannot come back.
void recallOutgoingOrder(FunctionCall &call, const QJsonObject &order);

// What went out of an order that has more to come is at the table: its outgoing lines
// are delivered, and an order that was at the pass waits for its next course. Returns
// the order's status.
QString deliverServedLines(FunctionCall &call, const QJsonObject &order);

// «Marcia»: the order's waiting lines of `course` (the first course still waiting when
// none is named) go to the kitchen now. An order whose earlier course is at the pass or
// at the table is in preparation again. Returns the course fired; NOTHING_HELD when the
// order has no such lines waiting (`who` names the order in that answer: "Il tavolo 5").
Course fireCourse(FunctionCall &call, const QJsonObject &order, std::optional<Course> course, const QString &who);
// The courses of the order's lines still waiting for «marcia».
QList<Course> heldCourses(FunctionCall &call, const QString &orderId);

} // namespace orvenna::server
