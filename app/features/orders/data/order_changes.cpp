#include "features/orders/data/order_changes.h"

#include "features/orders/domain/order_status.h"

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

std::optional<RowTouch> orderChanged(const TableChange &change)
{
    const QString id = (change.isDelete() ? change.oldRecord : change.record).value(u"id"_s).toString();
    if (id.isEmpty())
        return std::nullopt;
    const QJsonValue status = change.record.value(u"status"_s);
    const bool left = change.isDelete() || (status.isString() && !activeOrderStatusWires().contains(status.toString()));
    return RowTouch{id, left ? RowTouch::drop : RowTouch::read};
}

// A change of what an order holds, which cannot make it come or go.
std::optional<RowTouch> refreshOf(const QString &orderId)
{
    if (orderId.isEmpty())
        return std::nullopt;
    return RowTouch{orderId, RowTouch::refresh};
}

} // namespace

std::optional<RowTouch> ActiveOrderChanges::touchedBy(const TableChange &change, const QList<Order> &held)
{
    if (change.table == u"orders") {
        const std::optional<RowTouch> touch = orderChanged(change);
        if (touch && touch->effect == RowTouch::drop)
            forgetLinesOf(touch->key);
        return touch;
    }
    if (change.table == u"order_items")
        return lineChanged(change, held);
    if (change.table == u"order_item_modifications" && !change.isDelete())
        return refreshOf(orderOfLine(change.record.value(u"order_item_id"_s).toString(), held));
    if (change.table == u"kitchen_departures" && !change.isDelete())
        return refreshOf(change.record.value(u"order_id"_s).toString());
    return std::nullopt;
}

std::optional<RowTouch> ActiveOrderChanges::lineChanged(const TableChange &change, const QList<Order> &held)
{
    if (change.isDelete()) {
        const QString id = change.oldRecord.value(u"id"_s).toString();
        const QString orderId = orderOfLine(id, held);
        m_lineOrders.remove(id);
        return refreshOf(orderId);
    }
    forgetLinesRead(held);
    const QString orderId = change.record.value(u"order_id"_s).toString();
    m_lineOrders.insert(change.record.value(u"id"_s).toString(), orderId);
    return refreshOf(orderId);
}

void ActiveOrderChanges::forgetLinesOf(const QString &orderId)
{
    m_lineOrders.removeIf([&orderId](const auto &line) { return line.value() == orderId; });
}

void ActiveOrderChanges::forgetLinesRead(const QList<Order> &held)
{
    for (const Order &order : held) {
        for (const OrderItem &item : order.items)
            m_lineOrders.remove(item.id);
    }
}

QString ActiveOrderChanges::orderOfLine(const QString &itemId, const QList<Order> &held) const
{
    for (const Order &order : held) {
        for (const OrderItem &item : order.items) {
            if (item.id == itemId)
                return order.id;
        }
    }
    return m_lineOrders.value(itemId);
}

} // namespace orvenna
