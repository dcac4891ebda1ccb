#include "features/tables/data/tables_repository.h"

#include "core/errors/app_exception_boundary.h"
#include "core/json/records_of.h"
#include "core/supabase/supabase_client.h"

namespace orvenna {

using namespace Qt::StringLiterals;

TablesRepository::TablesRepository(SupabaseClient &client)
    : m_client(client)
{
}

QCoro::Task<QList<RestaurantTable>> TablesRepository::fetchTables(QString restaurantId)
{
    ORVENNA_AS_APP_EXCEPTION({
        const RestQuery query
            = RestQuery(u"tables"_s).eq(u"restaurant_id"_s, restaurantId).order(u"table_number"_s, true);
        co_return recordsOf<RestaurantTable>(co_await m_client.select(query));
    })
}

namespace {

ConstraintMessages numberTaken(int number)
{
    return {.unique = u"Esiste già un tavolo con il numero %1."_s.arg(number)};
}

} // namespace

QCoro::Task<RestaurantTable> TablesRepository::createTable(QString restaurantId, int number, int capacity)
{
    const ConstraintMessages refused = numberTaken(number);
    ORVENNA_AS_APP_EXCEPTION_NAMING(refused, {
        const QJsonObject row{
            {u"restaurant_id"_s, restaurantId}, {u"table_number"_s, number}, {u"capacity"_s, capacity}};
        co_return RestaurantTable::fromMap(co_await m_client.insertSingle(u"tables"_s, row));
    })
}

QCoro::Task<> TablesRepository::updateTable(
    QString tableId, std::optional<int> number, std::optional<int> capacity, std::optional<bool> active)
{
    const ConstraintMessages refused = number ? numberTaken(*number) : ConstraintMessages{};
    ORVENNA_AS_APP_EXCEPTION_NAMING(refused, {
        QJsonObject change;
        if (number)
            change.insert(u"table_number"_s, *number);
        if (capacity)
            change.insert(u"capacity"_s, *capacity);
        if (active)
            change.insert(u"active"_s, *active);
        const RestQuery table = RestQuery(u"tables"_s).eq(u"id"_s, tableId);
        co_await m_client.update(table, change);
    })
}

} // namespace orvenna
