#include "policy/table_policies.h"

#include <QHash>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

using Owner = TablePolicy::Owner;

QHash<QString, TablePolicy> buildPolicies()
{
    const WriteRule none;
    const auto menu = [](Owner owner, const QString &table) {
        const WriteRule rule{.allowed = true, .permission = u"menu.write"_s};
        return TablePolicy{.table = table, .owner = owner, .insert = rule, .update = rule, .remove = rule};
    };
    const auto readOnly = [&](Owner owner, const QString &table) {
        return TablePolicy{.table = table, .owner = owner, .insert = none, .update = none, .remove = none};
    };
    const WriteRule manageTables{.allowed = true, .permission = u"tables.manage"_s};

    QList<TablePolicy> list{
        TablePolicy{.table = u"restaurants"_s,
            .owner = Owner::restaurantRow,
            .update = {.allowed = true, .permission = u"settings.manage"_s, .columns = {u"name"_s, u"settings"_s}}},
        readOnly(Owner::restaurantColumn, u"restaurant_members"_s),
        TablePolicy{.table = u"profiles"_s,
            .owner = Owner::profile,
            .update = {.allowed = true, .columns = {u"full_name"_s, u"phone"_s}, .ownRows = true},
            .ownerColumn = u"id"_s},
        TablePolicy{.table = u"devices"_s,
            .owner = Owner::restaurantColumn,
            .update = {.allowed = true,
                .columns = {u"revoked_at"_s},
                .ownRows = true,
                .anyRowPermission = u"settings.manage"_s,
                .setOnceColumn = u"revoked_at"_s},
            .ownerColumn = u"user_id"_s},
        menu(Owner::restaurantColumn, u"categories"_s),
        menu(Owner::restaurantColumn, u"menu_items"_s),
        menu(Owner::restaurantColumn, u"ingredients"_s),
        menu(Owner::viaMenuItem, u"menu_item_ingredients"_s),
        menu(Owner::viaMenuItem, u"menu_item_allergens"_s),
        menu(Owner::viaMenuItem, u"menu_item_variants"_s),
        menu(Owner::viaVariant, u"variant_options"_s),
        readOnly(Owner::anySignedIn, u"allergens"_s),
        TablePolicy{.table = u"tables"_s,
            .owner = Owner::restaurantColumn,
            .insert = manageTables,
            .update = manageTables,
            .remove = manageTables},
        readOnly(Owner::restaurantColumn, u"orders"_s),
        readOnly(Owner::restaurantColumn, u"order_items"_s),
        readOnly(Owner::restaurantColumn, u"order_item_modifications"_s),
        TablePolicy{.table = u"kitchen_departures"_s,
            .owner = Owner::restaurantColumn,
            .update = {.allowed = true, .columns = {u"problem_note"_s}}},
        TablePolicy{.table = u"order_events"_s,
            .owner = Owner::restaurantColumn,
            .insert = {.allowed = true},
            .createdBy = u"created_by"_s},
        readOnly(Owner::restaurantColumn, u"voice_transcriptions"_s),
        // Every member's program reads which machine prints; choosing it is a setting.
        TablePolicy{.table = u"print_stations"_s,
            .owner = Owner::restaurantColumn,
            .insert = {.allowed = true,
                .permission = u"settings.manage"_s,
                .columns = {u"restaurant_id"_s, u"machine_id"_s, u"printer_address"_s}},
            .update = {.allowed = true,
                .permission = u"settings.manage"_s,
                .columns = {u"machine_id"_s, u"printer_address"_s}}},
    };
    QHash<QString, TablePolicy> policies;
    for (const TablePolicy &policy : list)
        policies.insert(policy.table, policy);
    return policies;
}

// "?, ?, ?" with the values appended to params; null when there are none.
QString placeholders(const QStringList &values, QVariantList &params)
{
    QStringList marks;
    for (const QString &value : values) {
        marks.append(u"?"_s);
        params.append(value);
    }
    return marks.join(u", "_s);
}

} // namespace

const TablePolicy *exposedTable(const QString &table)
{
    // Built on first use and not changed afterwards, so the returned pointers stay valid for as
    // long as the program runs.
    static const QHash<QString, TablePolicy> policies = buildPolicies();
    const auto found = policies.constFind(table);
    return found == policies.cend() ? nullptr : &found.value();
}

// Call it for writes only: Access::read has no rule of its own and would get the remove rule,
// which is why policyPredicate() tests for read first.
const WriteRule &writeRule(const TablePolicy &policy, Access access)
{
    switch (access) {
    case Access::insert:
        return policy.insert;
    case Access::update:
        return policy.update;
    case Access::remove:
    case Access::read:
        break;
    }
    return policy.remove;
}

// Works in three steps: collect the restaurants whose membership grants the access, tie the row to
// them with an IN list, then narrow that to the caller's own rows if the rule asks for it. Shared
// reference tables and profiles do not fit this pattern and return early.
SqlFragment policyPredicate(
    const TablePolicy &policy, const QString &alias, Access access, const PolicyScope &scope, RowState state)
{
    static const SqlFragment nothing{u"1 = 0"_s, {}};
    if (!scope.caller.signedIn())
        return nothing;
    if (policy.owner == Owner::anySignedIn)
        return access == Access::read ? SqlFragment{u"1 = 1"_s, {}} : nothing;

    // The restaurants where this access is granted.
    QStringList restaurants;
    const WriteRule *rule = access == Access::read ? nullptr : &writeRule(policy, access);
    if (rule && !rule->allowed)
        return nothing;
    // A read accepts every membership, and so does a write rule without a permission; otherwise
    // only memberships holding it count. If menu.write is needed and the caller is owner in A and
    // kitchen without that permission in B, the list is A alone.
    for (const Membership &membership : scope.memberships) {
        if (!rule || rule->permission.isEmpty() || membership.hasPermission(rule->permission))
            restaurants.append(membership.restaurantId);
    }

    SqlFragment out;
    const QString column = alias + u"."_s;
    // Handled before the check for an empty list, so a user with no membership still reaches their
    // own profile. A write keeps the bare id condition and so cannot touch another user's profile.
    if (policy.owner == Owner::profile) {
        // Always one's own profile; others only through a shared active restaurant.
        out.sql = column + u"\"id\" = ?"_s;
        out.params.append(scope.caller.userId);
        if (access == Access::read && !restaurants.isEmpty()) {
            out.sql = u"("_s + out.sql + u" OR "_s + column
                + u"\"id\" IN (SELECT \"user_id\" FROM \"restaurant_members\" WHERE \"status\" = 'active' "
                  "AND \"restaurant_id\" IN ("_s
                + placeholders(restaurants, out.params) + u")))"_s;
        }
        return out;
    }
    // Besides refusing access, this keeps an empty IN () out of the SQL below.
    if (restaurants.isEmpty())
        return nothing;

    switch (policy.owner) {
    case Owner::restaurantRow:
        out.sql = column + u"\"id\" IN ("_s + placeholders(restaurants, out.params) + u')';
        break;
    case Owner::viaMenuItem:
        out.sql = column + u"\"menu_item_id\" IN (SELECT \"id\" FROM \"menu_items\" WHERE \"restaurant_id\" IN ("_s
            + placeholders(restaurants, out.params) + u"))"_s;
        break;
    case Owner::viaVariant:
        out.sql = column
            + u"\"variant_id\" IN (SELECT \"v\".\"id\" FROM \"menu_item_variants\" AS \"v\" "
              "JOIN \"menu_items\" AS \"m\" ON \"m\".\"id\" = \"v\".\"menu_item_id\" WHERE \"m\".\"restaurant_id\" IN ("_s
            + placeholders(restaurants, out.params) + u"))"_s;
        break;
    // Only restaurantColumn gets here, because profile and anySignedIn have already returned.
    default:
        out.sql = column + u"\"restaurant_id\" IN ("_s + placeholders(restaurants, out.params) + u')';
        break;
    }
    if (rule && rule->ownRows && !policy.ownerColumn.isEmpty()) {
        QString own = column + u'"' + policy.ownerColumn + u"\" = ?"_s;
        out.params.append(scope.caller.userId);
        // For devices, the current row must have revoked_at null and the written row must have it
        // set: the user can revoke a device once, but can neither clear the value nor change it
        // later.
        if (!rule->setOnceColumn.isEmpty())
            own = u"("_s + own + u" AND "_s + column + u'"' + rule->setOnceColumn
                + (state == RowState::current ? u"\" IS NULL)"_s : u"\" IS NOT NULL)"_s);
        QStringList managed;
        for (const Membership &membership : scope.memberships) {
            if (!rule->anyRowPermission.isEmpty() && restaurants.contains(membership.restaurantId)
                && membership.hasPermission(rule->anyRowPermission))
                managed.append(membership.restaurantId);
        }
        // With memberships in A and B and settings.manage only in B, the result reads: restaurant
        // IN (?, ?) AND (own row OR restaurant IN (?)). Its params are A, B, the caller's id, B,
        // in the order they were appended. A caller who manages no restaurant keeps the own-row
        // condition alone.
        if (!managed.isEmpty())
            own = u"("_s + own + u" OR "_s + restaurantExpression(policy, alias) + u" IN ("_s
                + placeholders(managed, out.params) + u"))"_s;
        out.sql = u"("_s + out.sql + u" AND "_s + own + u')';
    }
    return out;
}

// The parent lookups are correlated subqueries with inner aliases m and v, so an outer alias of
// the same name would be captured by them. tenantReferences() relies on the empty result for
// profile and anySignedIn to leave such tables out.
QString restaurantExpression(const TablePolicy &policy, const QString &alias)
{
    switch (policy.owner) {
    case Owner::restaurantColumn:
        return alias + u".\"restaurant_id\""_s;
    case Owner::restaurantRow:
        return alias + u".\"id\""_s;
    case Owner::viaMenuItem:
        return u"(SELECT \"m\".\"restaurant_id\" FROM \"menu_items\" AS \"m\" WHERE \"m\".\"id\" = "_s + alias
            + u".\"menu_item_id\")"_s;
    case Owner::viaVariant:
        return u"(SELECT \"m\".\"restaurant_id\" FROM \"menu_item_variants\" AS \"v\" JOIN \"menu_items\" AS \"m\" "
               "ON \"m\".\"id\" = \"v\".\"menu_item_id\" WHERE \"v\".\"id\" = "_s
            + alias + u".\"variant_id\")"_s;
    case Owner::profile:
    case Owner::anySignedIn:
        break;
    }
    return {};
}

} // namespace orvenna::server
