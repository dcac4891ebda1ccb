#pragma once

#include <QString>
#include <QStringList>

namespace orvenna {

// In this order; screens compare statuses by it.
enum class OrderStatus {
    draft,
    submitted,
    accepted,
    inPreparation,
    partiallyReady,
    ready,
    outForDelivery,
    delivered,
    cancelled,
};

// Exact, case-sensitive; anything unrecognised (a missing status included) is cancelled.
OrderStatus parseOrderStatus(const QString &wire);
QString orderStatusWire(OrderStatus status);
QString orderStatusLabel(OrderStatus status);
// The wire texts of the statuses of an order still being worked, in status order.
const QStringList &activeOrderStatusWires();

enum class OrderItemStatus { pending, accepted, inPreparation, ready, outgoing, delivered, cancelled };

// Exact, case-sensitive; anything unrecognised is pending.
OrderItemStatus parseOrderItemStatus(const QString &wire);

} // namespace orvenna
