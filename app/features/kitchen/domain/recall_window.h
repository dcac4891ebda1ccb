#pragma once

#include "features/orders/domain/order.h"

#include <QDateTime>
#include <QList>

namespace orvenna {

// How long after going out an order can still be called back to the board; the server
// refuses later.
constexpr qint64 kRecallWindowSeconds = 15 * 60;

// An order at the pass, put out less than the window ago.
bool recallableAt(const Order &order, const QDateTime &now);
// The orders «Richiama» can still call back at `now`, the latest out first.
QList<Order> recallableOrders(const QList<Order> &orders, const QDateTime &now);

} // namespace orvenna
