#include "functions/order_reading.h"

#include "features/kitchen/domain/order_allergens.h"
#include "features/kitchen/domain/order_speech.h"

#include <QJsonArray>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

// The dish's allergen links with each allergen embedded, as the data API nests them.
QJsonObject dishWithAllergens(FunctionCall &call, const QJsonValue &dishId)
{
    if (!dishId.isString())
        return {};
    QStringList allergenIds;
    for (const QJsonObject &link :
        call.rows.select(u"menu_item_allergens"_s, u"menu_item_id = ?"_s, {dishId.toString()}, u"created_at"_s))
        allergenIds.append(link.value(u"allergen_id"_s).toString());
    const QHash<QString, QJsonObject> allergens = call.rows.byIds(u"allergens"_s, allergenIds);
    QJsonArray links;
    for (const QString &id : allergenIds)
        links.append(QJsonObject{{u"allergens"_s, allergens.value(id)}});
    return {{u"menu_item_allergens"_s, links}};
}

} // namespace

QString spokenOrder(FunctionCall &call, const QJsonObject &order)
{
    QJsonObject nested = order;
    if (const auto table = call.rows.byId(u"tables"_s, order.value(u"table_id"_s).toString()))
        nested.insert(u"tables"_s, QJsonObject{{u"table_number"_s, table->value(u"table_number"_s)}});
    QJsonArray items;
    // In the order the data API lists them, which is the board's.
    for (QJsonObject item : call.rows.select(u"order_items"_s, u"order_id = ?"_s, {order.value(u"id"_s).toString()})) {
        QJsonArray modifications;
        for (const QJsonObject &modification : call.rows.select(
                 u"order_item_modifications"_s, u"order_item_id = ?"_s, {item.value(u"id"_s).toString()}))
            modifications.append(modification);
        item.insert(u"order_item_modifications"_s, modifications);
        item.insert(u"menu_items"_s, dishWithAllergens(call, item.value(u"menu_item_id"_s)));
        items.append(item);
    }
    nested.insert(u"order_items"_s, items);
    const Order parsed = Order::fromMap(nested);
    return orderSpeech(parsed, orderAllergens(parsed)).trimmed();
}

} // namespace orvenna::server
