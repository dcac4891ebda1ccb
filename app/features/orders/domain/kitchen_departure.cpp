#include "features/orders/domain/kitchen_departure.h"

#include "core/json/record_reader.h"

namespace orvenna {

using namespace Qt::StringLiterals;

std::chrono::milliseconds KitchenDeparture::elapsedAt(const QDateTime &now) const
{
    return std::chrono::milliseconds(createdAt.msecsTo(now));
}

KitchenDeparture KitchenDeparture::fromMap(const QJsonObject &row)
{
    const RecordReader r(row, "KitchenDeparture");
    return {
        .id = r.requiredText("id"_L1),
        .orderId = r.requiredText("order_id"_L1),
        .tableId = r.requiredText("table_id"_L1),
        .tableNumber = r.embedded("tables"_L1).optionalInt("table_number"_L1),
        .orderItemId = r.optionalText("order_item_id"_L1),
        .itemNameSnapshot = r.embedded("order_items"_L1).optionalText("item_name_snapshot"_L1),
        .departureType = r.text("departure_type"_L1, u"ORDER_OUTGOING"_s),
        .createdAt = r.requiredDateTime("created_at"_L1),
        .acknowledgedAt = r.optionalDateTime("acknowledged_at"_L1),
        .deliveredAt = r.optionalDateTime("delivered_at"_L1),
        .problemNote = r.optionalText("problem_note"_L1),
    };
}

} // namespace orvenna
