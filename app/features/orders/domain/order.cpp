#include "features/orders/domain/order.h"

#include "core/json/record_reader.h"

#include <numeric>

namespace orvenna {

using namespace Qt::StringLiterals;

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
    };
}

int Order::itemCount() const
{
    return std::accumulate(
        items.cbegin(), items.cend(), 0, [](int sum, const OrderItem &item) { return sum + item.quantity; });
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
    };
}

} // namespace orvenna
