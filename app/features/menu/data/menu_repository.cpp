#include "features/menu/data/menu_repository.h"

#include "core/errors/app_exception_boundary.h"
#include "core/json/records_of.h"
#include "core/supabase/supabase_client.h"

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

const QString kItemSelect = u"*, menu_item_ingredients(quantity_description, is_optional, "
                            "ingredients(id, name, allergen_code)), menu_item_allergens(allergens(id, code, name)), "
                            "menu_item_variants(*, variant_options(*))"_s;

} // namespace

MenuRepository::MenuRepository(SupabaseClient &client)
    : m_client(client)
{
}

QCoro::Task<MenuCatalog> MenuRepository::fetchCatalog(QString restaurantId){ORVENNA_AS_APP_EXCEPTION({
    const RestQuery categoryQuery
        = RestQuery(u"categories"_s).eq(u"restaurant_id"_s, restaurantId).order(u"sort_order"_s, false);
    const RestQuery itemQuery
        = RestQuery(u"menu_items"_s, kItemSelect).eq(u"restaurant_id"_s, restaurantId).order(u"name"_s, false);
    // Both reads are in flight before either is awaited.
    QCoro::Task<QJsonArray> categories = m_client.select(categoryQuery);
    QCoro::Task<QJsonArray> items = m_client.select(itemQuery);
    const QJsonArray categoryRows = co_await std::move(categories);
    const QJsonArray itemRows = co_await std::move(items);
    co_return MenuCatalog{.categories = recordsOf<MenuCategory>(categoryRows), .items = recordsOf<MenuItem>(itemRows)};
})}

QCoro::Task<QList<Allergen>> MenuRepository::fetchAllergens(){ORVENNA_AS_APP_EXCEPTION({
    const RestQuery query = RestQuery(u"allergens"_s).order(u"name"_s, false);
    co_return recordsOf<Allergen>(co_await m_client.select(query));
})}

QCoro::Task<MenuItem> MenuRepository::saveItem(QString restaurantId, std::optional<QString> itemId, MenuItemInput input)
{
    static const ConstraintMessages refused{
        .unique = u"Questo allergene è già indicato per il piatto."_s,
        .foreignKey = u"La categoria o un allergene del piatto non esiste più: ricarica il menu e riprova."_s,
    };
    ORVENNA_AS_APP_EXCEPTION_NAMING(refused, {
        const QJsonObject row{{u"restaurant_id"_s, restaurantId}, {u"category_id"_s, input.categoryId},
            {u"name"_s, input.name.trimmed()}, {u"description"_s, input.description.trimmed()},
            {u"price"_s, input.price}, {u"available"_s, input.available}, {u"active"_s, true},
            {u"preparation_time"_s, input.preparationTime ? QJsonValue(*input.preparationTime) : QJsonValue()}};
        QJsonObject saved;
        if (itemId) {
            const RestQuery where = RestQuery(u"menu_items"_s).eq(u"id"_s, *itemId);
            const std::optional<QJsonObject> updated = co_await m_client.updateSingle(where, row);
            saved = updated.value_or(QJsonObject());
        } else {
            saved = co_await m_client.insertSingle(u"menu_items"_s, row);
        }
        const MenuItem item = MenuItem::fromMap(saved);
        // A new dish without allergens has no links to replace.
        if (itemId || !input.allergenCodes.isEmpty())
            co_await relinkAllergens(item.id, input.allergenCodes);
        co_return item;
    })
}

QCoro::Task<> MenuRepository::relinkAllergens(QString itemId, QStringList codes)
{
    const RestQuery links = RestQuery(u"menu_item_allergens"_s).eq(u"menu_item_id"_s, itemId);
    co_await m_client.remove(links);
    if (codes.isEmpty())
        co_return;
    const RestQuery known = RestQuery(u"allergens"_s, u"id, code"_s).in(u"code"_s, codes);
    const QJsonArray allergens = co_await m_client.select(known);
    if (allergens.isEmpty())
        co_return;
    QJsonArray rows;
    for (const QJsonValue &allergen : allergens)
        rows.append(QJsonObject{{u"menu_item_id"_s, itemId}, {u"allergen_id"_s, allergen.toObject().value(u"id"_s)}});
    co_await m_client.insert(u"menu_item_allergens"_s, rows);
}

QCoro::Task<> MenuRepository::archiveItem(QString itemId){ORVENNA_AS_APP_EXCEPTION({
    const RestQuery item = RestQuery(u"menu_items"_s).eq(u"id"_s, itemId);
    const QJsonObject archived{{u"active"_s, false}, {u"available"_s, false}};
    co_await m_client.update(item, archived);
})}

QCoro::Task<> MenuRepository::setAvailability(QString itemId, bool available){ORVENNA_AS_APP_EXCEPTION({
    const RestQuery item = RestQuery(u"menu_items"_s).eq(u"id"_s, itemId);
    const QJsonObject change{{u"available"_s, available}};
    co_await m_client.update(item, change);
})}

QCoro::Task<MenuCategory> MenuRepository::createCategory(QString restaurantId, QString name, int sortOrder){
    ORVENNA_AS_APP_EXCEPTION({
        const QJsonObject row{
            {u"restaurant_id"_s, restaurantId}, {u"name"_s, name.trimmed()}, {u"sort_order"_s, sortOrder}};
        co_return MenuCategory::fromMap(co_await m_client.insertSingle(u"categories"_s, row));
    })}

QCoro::Task<> MenuRepository::updateCategory(QString categoryId, QString name, int sortOrder){ORVENNA_AS_APP_EXCEPTION({
    const RestQuery category = RestQuery(u"categories"_s).eq(u"id"_s, categoryId);
    const QJsonObject change{{u"name"_s, name.trimmed()}, {u"sort_order"_s, sortOrder}};
    co_await m_client.update(category, change);
})}

QCoro::Task<> MenuRepository::deleteCategory(QString categoryId)
{
    static const ConstraintMessages refused{.foreignKey = u"La categoria contiene ancora dei piatti."_s};
    ORVENNA_AS_APP_EXCEPTION_NAMING(refused, {
        const RestQuery category = RestQuery(u"categories"_s).eq(u"id"_s, categoryId);
        co_await m_client.remove(category);
    })
}

} // namespace orvenna
