#include "features/orders/data/order_changes.h"

#include "features/orders/domain/order_status.h"

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

std::optional<RowTouch> readOf(const QString &orderId)
{
    if (orderId.isEmpty())
        return std::nullopt;
    return RowTouch{orderId, true};
}

// The order holding the line `itemId`, empty when none held does.
QString orderOfItem(const QList<Order> &held, const QString &itemId)
{
    for (const Order &order : held) {
        for (const OrderItem &item : order.items) {
            if (item.id == itemId)
                return order.id;
        }
    }
    return {};
}

std::optional<RowTouch> orderChanged(const TableChange &change)
{
    if (change.isDelete())
        return RowTouch{change.oldRecord.value(u"id"_s).toString(), false};
    const QJsonValue status = change.record.value(u"status"_s);
    if (status.isString() && !activeOrderStatusWires().contains(status.toString()))
        return RowTouch{change.record.value(u"id"_s).toString(), false};
    return readOf(change.record.value(u"id"_s).toString());
}

} // namespace

std::optional<RowTouch> activeOrderTouchedBy(const TableChange &change, const QList<Order> &held)
{
    std::optional<RowTouch> touch;
    if (change.table == u"orders")
        touch = orderChanged(change);
    else if (change.table == u"order_items")
        touch = readOf(change.isDelete() ? orderOfItem(held, change.oldRecord.value(u"id"_s).toString())
                                         : change.record.value(u"order_id"_s).toString());
    else if (change.table == u"order_item_modifications" && !change.isDelete())
        touch = readOf(orderOfItem(held, change.record.value(u"order_item_id"_s).toString()));
    else if (change.table == u"kitchen_departures" && !change.isDelete())
        touch = readOf(change.record.value(u"order_id"_s).toString());
    if (touch && touch->key.isEmpty())
        return std::nullopt;
    return touch;
}

} // namespace orvenna
