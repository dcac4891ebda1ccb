#include "features/kitchen/domain/preparation_counts.h"

#include <QMap>
#include <QStringList>

#include <algorithm>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

bool stillToMake(OrderItemStatus status)
{
    return status == OrderItemStatus::pending || status == OrderItemStatus::accepted
        || status == OrderItemStatus::inPreparation;
}

} // namespace

QString preparationCounts(const QList<Order> &orders)
{
    QMap<QString, int> counts;
    for (const Order &order : orders) {
        if (order.status == OrderStatus::outForDelivery)
            continue;
        for (const OrderItem &item : order.items) {
            if (!item.held && stillToMake(item.status))
                counts[item.itemNameSnapshot.trimmed().toLower()] += item.quantity;
        }
    }
    QList<std::pair<QString, int>> sorted(counts.keyValueBegin(), counts.keyValueEnd());
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    QStringList parts;
    for (const auto &[dish, count] : sorted)
        parts.append(QString::number(count) + u' ' + dish);
    return parts.join(u" · "_s);
}

} // namespace orvenna
