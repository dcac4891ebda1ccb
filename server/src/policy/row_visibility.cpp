#include "policy/row_visibility.h"

#include "policy/table_policies.h"
#include "store/stored_values.h"

namespace orvenna::server {

using namespace Qt::StringLiterals;

RowReaders RowReadersLookup::of(const QString &table, const QJsonObject &record)
{
    RowReaders readers;
    const TablePolicy *policy = exposedTable(table);
    if (!policy)
        return readers;
    if (policy->owner == TablePolicy::Owner::anySignedIn) {
        readers.everyone = true;
        return readers;
    }
    if (policy->owner == TablePolicy::Owner::profile && record.value(u"id"_s).isString())
        readers.users.insert(record.value(u"id"_s).toString());
    for (const QString &restaurant : restaurantsOfRow(*policy, record)) {
        if (!restaurant.isEmpty())
            readers.users.unite(membersOf(restaurant));
    }
    return readers;
}

// The restaurants a row belongs to, looked up through its parents where it has no
// restaurant column of its own.
QStringList RowReadersLookup::restaurantsOfRow(const TablePolicy &policy, const QJsonObject &record)
{
    switch (policy.owner) {
    case TablePolicy::Owner::restaurantColumn:
        return {record.value(u"restaurant_id"_s).toString()};
    case TablePolicy::Owner::restaurantRow:
        return {record.value(u"id"_s).toString()};
    case TablePolicy::Owner::viaMenuItem:
        return parentsRestaurants(u"SELECT %1 FROM menu_items WHERE id = ?"_s.arg(asText(m_db, u"restaurant_id"_s)),
            record.value(u"menu_item_id"_s));
    case TablePolicy::Owner::viaVariant:
        return parentsRestaurants(u"SELECT %1 FROM menu_item_variants v JOIN menu_items m ON m.id = v.menu_item_id "
                                  "WHERE v.id = ?"_s.arg(asText(m_db, u"m.restaurant_id"_s)),
            record.value(u"variant_id"_s));
    case TablePolicy::Owner::profile:
        return parentsRestaurants(u"SELECT %1 FROM restaurant_members WHERE user_id = ? AND status = 'active'"_s.arg(
                                      asText(m_db, u"restaurant_id"_s)),
            record.value(u"id"_s));
    case TablePolicy::Owner::anySignedIn:
        break;
    }
    return {};
}

QStringList RowReadersLookup::parentsRestaurants(const QString &sql, const QJsonValue &key)
{
    if (!key.isString())
        return {};
    const QString cacheKey = sql + u'\n' + key.toString();
    if (const auto found = m_parents.constFind(cacheKey); found != m_parents.cend())
        return *found;
    QStringList out;
    for (const QVariantList &row : m_db.exec(sql, {key.toString()}).rows)
        out.append(row.value(0).toString());
    m_parents.insert(cacheKey, out);
    return out;
}

const QSet<QString> &RowReadersLookup::membersOf(const QString &restaurant)
{
    auto found = m_members.find(restaurant);
    if (found != m_members.end())
        return *found;
    QSet<QString> members;
    const SqlResult rows
        = m_db.exec(u"SELECT %1 FROM restaurant_members WHERE restaurant_id = ? AND status = 'active'"_s.arg(
                        asText(m_db, u"user_id"_s)),
            {restaurant});
    for (const QVariantList &row : rows.rows)
        members.insert(row.value(0).toString());
    return *m_members.insert(restaurant, members);
}

} // namespace orvenna::server
