#include "functions/restaurant_menu.h"

namespace orvenna::server {

using namespace Qt::StringLiterals;

QList<MenuItem> restaurantMenu(FunctionCall &call, const QString &restaurantId)
{
    QList<MenuItem> items;
    for (const QJsonObject &row :
        call.rows.select(u"menu_items"_s, u"restaurant_id = ?"_s, {restaurantId}, u"name DESC"_s))
        items.append(MenuItem::fromMap(row));
    return items;
}

} // namespace orvenna::server
