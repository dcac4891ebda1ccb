#include "features/menu/domain/menu_category.h"

#include "core/json/record_reader.h"

namespace orvenna {

using namespace Qt::StringLiterals;

MenuCategory MenuCategory::fromMap(const QJsonObject &row)
{
    const RecordReader r(row, "MenuCategory");
    return {
        .id = r.requiredText("id"_L1),
        .name = r.text("name"_L1),
        .sortOrder = r.integer("sort_order"_L1, 0),
        .active = r.boolean("active"_L1, true),
    };
}

} // namespace orvenna
