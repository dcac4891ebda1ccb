#include "features/kitchen/domain/recall_window.h"

#include <algorithm>
#include <iterator>

namespace orvenna {

bool recallableAt(const Order &order, const QDateTime &now)
{
    return order.status == OrderStatus::outForDelivery && order.outgoingSince
        && order.outgoingSince->secsTo(now) < kRecallWindowSeconds;
}

QList<Order> recallableOrders(const QList<Order> &orders, const QDateTime &now)
{
    QList<Order> recallable;
    std::copy_if(orders.cbegin(), orders.cend(), std::back_inserter(recallable),
        [&now](const Order &order) { return recallableAt(order, now); });
    std::stable_sort(recallable.begin(), recallable.end(),
        [](const Order &a, const Order &b) { return *a.outgoingSince > *b.outgoingSince; });
    return recallable;
}

} // namespace orvenna
