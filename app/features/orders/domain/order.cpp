#include "features/orders/domain/order.h"

#include "core/json/record_reader.h"

#include <QJsonArray>

#include <algorithm>
#include <iterator>
#include <numeric>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

std::optional<QDateTime> latestOpenDeparture(const QJsonArray &departures)
{
    std::optional<QDateTime> latest;
    for (const QJsonValue &departure : departures) {
        const RecordReader r(departure.toObject(), "KitchenDeparture");
        if (r.optionalDateTime("delivered_at"_L1))
            continue;
        const QDateTime created = r.requiredDateTime("created_at"_L1);
        if (!latest || created > *latest)
            latest = created;
    }
    return latest;
}

} // namespace

OrderItem OrderItem::fromMap(const QJsonObject &row)
{
    const RecordReader r(row, "OrderItem");
    return {
        .id = r.requiredText("id"_L1),
        .orderId = r.requiredText("order_id"_L1),
        .menuItemId = r.optionalText("menu_item_id"_L1),
        .itemNameSnapshot = r.text("item_name_snapshot"_L1),
        .unitPriceSnapshot = r.optionalReal("unit_price_snapshot"_L1),
        .quantity = r.integer("quantity"_L1, 1),
        .status = parseOrderItemStatus(r.text("status"_L1)),
        .notes = r.text("notes"_L1),
        .modifications = r.records<OrderModification>("order_item_modifications"_L1, &OrderModification::fromMap),
        .allergens = r.embedded("menu_items"_L1).records<Allergen>("menu_item_allergens"_L1, &Allergen::fromLink),
        .course = parseCourse(r.text("course"_L1)).value_or(Course::primi),
        .held = row.contains("fired_at"_L1) && row.value("fired_at"_L1).isNull(),
    };
}

int Order::itemCount() const
{
    return std::accumulate(
        items.cbegin(), items.cend(), 0, [](int sum, const OrderItem &item) { return sum + item.quantity; });
}

QList<OrderItem> Order::firedItems() const
{
    QList<OrderItem> fired;
    std::copy_if(items.cbegin(), items.cend(), std::back_inserter(fired), [](const OrderItem &i) { return !i.held; });
    return fired;
}

QList<OrderItem> Order::heldItems() const
{
    QList<OrderItem> held;
    std::copy_if(items.cbegin(), items.cend(), std::back_inserter(held), [](const OrderItem &i) { return i.held; });
    return held;
}

std::optional<Course> Order::nextHeldCourse() const
{
    std::optional<Course> next;
    for (const OrderItem &item : items) {
        if (item.held && item.status != OrderItemStatus::cancelled && (!next || item.course < *next))
            next = item.course;
    }
    return next;
}

Order Order::fromMap(const QJsonObject &row)
{
    const RecordReader r(row, "Order");
    return {
        .id = r.requiredText("id"_L1),
        .restaurantId = r.requiredText("restaurant_id"_L1),
        .tableId = r.requiredText("table_id"_L1),
        .orderNumber = r.integer("order_number"_L1, 0),
        .status = parseOrderStatus(r.text("status"_L1)),
        .covers = r.integer("covers"_L1, 0),
        .notes = r.text("notes"_L1),
        .createdAt = r.requiredDateTime("created_at"_L1),
        .items = r.records<OrderItem>("order_items"_L1, &OrderItem::fromMap),
        .tableNumber = r.embedded("tables"_L1).optionalInt("table_number"_L1),
        .outgoingSince = latestOpenDeparture(r.array("kitchen_departures"_L1)),
    };
}

} // namespace orvenna
