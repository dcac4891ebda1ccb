#include "features/tables/domain/restaurant_table.h"

#include "core/json/record_reader.h"

namespace orvenna {

using namespace Qt::StringLiterals;

RestaurantTable RestaurantTable::fromMap(const QJsonObject &row)
{
    const RecordReader r(row, "RestaurantTable");
    return {
        .id = r.requiredText("id"_L1),
        .restaurantId = r.requiredText("restaurant_id"_L1),
        .tableNumber = r.requiredInt("table_number"_L1),
        .capacity = r.integer("capacity"_L1, 4),
        .active = r.boolean("active"_L1, true),
    };
}

} // namespace orvenna
