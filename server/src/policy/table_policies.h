#pragma once

#include "auth/caller.h"
#include "policy/memberships.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace orvenna::server {

// A piece of SQL with its bound values.
struct SqlFragment {
    QString sql;
    QVariantList params;
};

enum class Access { read, insert, update, remove };

// The caller as the row policies see them: who, and in which restaurants with which rights.
struct PolicyScope {
    Caller caller;
    QList<Membership> memberships;
};

// Who may do what with one kind of write. Restaurant rights come from the caller's
// active memberships, never from the request.
struct WriteRule {
    bool allowed = false;
    QString permission; // empty: any active member of the row's restaurant
    QStringList columns; // the columns a body may set; empty: any
    bool ownRows = false; // only rows whose user column is the caller
    // With ownRows: every row of the restaurants where the caller holds this permission.
    QString anyRowPermission;
    // With ownRows: a column the row's own user may set once, never change or clear;
    // holders of anyRowPermission are not bound by it (a device the owner revoked
    // stays revoked until the owner says otherwise).
    QString setOnceColumn;
};

struct TablePolicy {
    enum class Owner {
        restaurantColumn, // restaurant_id
        restaurantRow, // the restaurants table itself
        viaMenuItem, // menu_item_id -> menu_items
        viaVariant, // variant_id -> menu_item_variants -> menu_items
        profile, // users sharing a restaurant with the caller
        anySignedIn, // shared reference data
    };
    QString table;
    Owner owner = Owner::restaurantColumn;
    WriteRule insert;
    WriteRule update;
    WriteRule remove;
    QString ownerColumn; // the user column ownRows checks
    QString createdBy; // set to the caller on insert, whatever the body says
};

// The tables the data API serves, or null for any other table.
const TablePolicy *exposedTable(const QString &table);

const WriteRule &writeRule(const TablePolicy &policy, Access access);

// Which side of a write a predicate judges: the rows it may touch, or the rows as
// written (the platform's USING and WITH CHECK).
enum class RowState { current, written };

// The condition a row of the table (under `alias`) must meet for this access by this
// caller; "1 = 0" when none can.
SqlFragment policyPredicate(const TablePolicy &policy, const QString &alias, Access access, const PolicyScope &scope,
    RowState state = RowState::current);

// An SQL expression for the restaurant a row (under `alias`) belongs to; empty for
// tables that belong to no restaurant.
QString restaurantExpression(const TablePolicy &policy, const QString &alias);

} // namespace orvenna::server
