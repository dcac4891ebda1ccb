/*
 * Turns one row of a served table into the set of users who may read it. readersOfRow() takes the
 * table's policy, has restaurantsOfRow() find the owning restaurants, and collects their active
 * members. The outcome has to agree with what policyPredicate() grants for Access::read, so a
 * change to a read rule belongs in both places.
 */
#include "policy/row_visibility.h"

#include "policy/table_policies.h"
#include "store/stored_values.h"

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

// The restaurants a row belongs to, looked up through its parents where it has no
// restaurant column of its own.
QStringList restaurantsOfRow(Database &db, const TablePolicy &policy, const QJsonObject &record)
{
    // A key that is missing, null or not a string finds no restaurant and runs no query.
    const auto lookup = [&db](const QString &sql, const QJsonValue &key) {
        QStringList out;
        if (!key.isString())
            return out;
        for (const QVariantList &row : db.exec(sql, {key.toString()}).rows)
            out.append(row.value(0).toString());
        return out;
    };
    switch (policy.owner) {
    case TablePolicy::Owner::restaurantColumn:
        return {record.value(u"restaurant_id"_s).toString()};
    case TablePolicy::Owner::restaurantRow:
        return {record.value(u"id"_s).toString()};
    case TablePolicy::Owner::viaMenuItem:
        return lookup(u"SELECT %1 FROM menu_items WHERE id = ?"_s.arg(asText(db, u"restaurant_id"_s)),
            record.value(u"menu_item_id"_s));
    case TablePolicy::Owner::viaVariant:
        return lookup(u"SELECT %1 FROM menu_item_variants v JOIN menu_items m ON m.id = v.menu_item_id "
                      "WHERE v.id = ?"_s.arg(asText(db, u"m.restaurant_id"_s)),
            record.value(u"variant_id"_s));
    // A profile belongs to every restaurant where its user is an active member, so one row can
    // yield several restaurants.
    case TablePolicy::Owner::profile:
        return lookup(u"SELECT %1 FROM restaurant_members WHERE user_id = ? AND status = 'active'"_s.arg(
                          asText(db, u"restaurant_id"_s)),
            record.value(u"id"_s));
    case TablePolicy::Owner::anySignedIn:
        break;
    }
    return {};
}

} // namespace

RowReaders readersOfRow(ServerContext &context, const QString &table, const QJsonObject &record)
{
    RowReaders readers;
    const TablePolicy *policy = exposedTable(table);
    // A table without a policy has no readers: everyone stays false and users stays empty.
    if (!policy)
        return readers;
    if (policy->owner == TablePolicy::Owner::anySignedIn) {
        readers.everyone = true;
        return readers;
    }
    // Added apart from the restaurant lookup, so a user with no active membership still counts as
    // a reader of their own profile.
    if (policy->owner == TablePolicy::Owner::profile && record.value(u"id"_s).isString())
        readers.users.insert(record.value(u"id"_s).toString());
    Database &db = context.db;
    for (const QString &restaurant : restaurantsOfRow(db, *policy, record)) {
        if (restaurant.isEmpty())
            continue;
        const SqlResult members
            = db.exec(u"SELECT %1 FROM restaurant_members WHERE restaurant_id = ? AND status = 'active'"_s.arg(
                          asText(db, u"user_id"_s)),
                {restaurant});
        for (const QVariantList &row : members.rows)
            readers.users.insert(row.value(0).toString());
    }
    return readers;
}

} // namespace orvenna::server
