#pragma once

#include "rest/rest_call.h"
#include "rest/sql_builder.h"
#include "store/database.h"

#include <QJsonObject>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace orvenna::server {

// The steps the data API's writes are made of: the checks a row must pass against its
// table's policies, as it stands and as it would be written, and the statements that
// then write it. Every step runs in the caller's transaction.

// The refusals of a write: permission denied on the table, and a row the policy refuses.
[[noreturn]] void throwPermissionDenied(const RestCall &call);
[[noreturn]] void throwNewRowViolation(const RestCall &call);

// The column of the table a body names, or 400 PGRST204.
const Column &bodyColumn(const TableSchema &table, const QString &name);

// Refuses rows that would point at another restaurant's row with the reply of a
// missing key: a row elsewhere and no row at all get the same answer.
// `rows` is a subquery of the rows as they would be written, aliased "t0"; `written` are
// their bodies, so that a reference none of them sets is not looked at.
void requireHomeReferences(Database &db, const RestCall &call, const QList<QJsonObject> &written, const QString &rows,
    const QVariantList &params);

// The rows a PATCH or DELETE reaches: those the caller's policy for `access` allows
// among the ones the request's top-level filters pick.
SqlFragment reachedRows(const RestCall &call, Access access, Dialect dialect);

// The table's restaurant of a row under "t0" as text, to compare before and after a write.
QString restaurantText(const TablePolicy &policy, Dialect dialect);

// The columns a write sets and their values: the body's, as the rule allows, and the
// time of the change. `kept` are left as stored.
struct Assignments {
    QStringList names;
    QVariantList values;
};
Assignments assignmentsOf(const RestCall &call, const QJsonObject &body, const QStringList &kept, Dialect dialect);
// Writes the assignments to the rows of `ids`.
void assign(Database &db, const RestCall &call, const Assignments &assigned, const QStringList &ids);

// The rows of `ids` as they would be written must point only at the caller's restaurant.
void requireHomeReferencesAfter(
    Database &db, const RestCall &call, const QJsonObject &body, const Assignments &assigned, const QStringList &ids);

// The rows as the assignments would leave them must still be writable by the caller, in
// the same restaurant. Checked before they are written, so that a row moved elsewhere is
// refused the same whatever that restaurant holds: no constraint on its rows answers first.
void requireWritableAsWritten(Database &db, const RestCall &call, const Assignments &assigned, const QStringList &ids,
    const QHash<QString, QString> &restaurantBefore);

// The key of the stored row that `row` collides with on the conflict columns. Rows the
// caller may read decide first, so whether the columns single out a row does not depend
// on what other restaurants hold. A row the caller cannot see still collides on the
// primary key, as the engine makes it do, and is then refused by the update policy. (The
// row itself was checked to be the caller's to insert, so on keys that include the
// restaurant only the caller's own rows can collide.)
std::optional<QString> collidingKey(Database &db, const RestCall &call, const QJsonObject &row);

// The row to insert as the caller may write it: the body's columns, as the insert rule
// allows (the key and the creator's column always).
InsertBuilder insertOf(const RestCall &call, const QJsonObject &row, Dialect dialect);
// Every new row must be one the caller's insert policy allows.
void requireInsertable(Database &db, const RestCall &call, const QList<InsertBuilder> &rows);

// Writes `row` over the stored row `id` it collided with, as an update would: the stored
// row must be one the caller may update, and stay so in the same restaurant.
void mergeInto(Database &db, const RestCall &call, const QString &id, const QJsonObject &row);

} // namespace orvenna::server
