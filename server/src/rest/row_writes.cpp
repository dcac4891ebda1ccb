#include "rest/row_writes.h"

#include "policy/tenant_references.h"
#include "rest/rest_errors.h"
#include "rest/row_codec.h"
#include "rest/row_reader.h"
#include "store/stored_values.h"

#include <algorithm>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

// The stored rows of `ids` as the assignments would leave them, a subquery aliased "t0".
SqlFragment rowsAsWritten(Dialect dialect, const RestCall &call, const Assignments &assigned, const QStringList &ids)
{
    QStringList columns;
    QVariantList params;
    for (const Column &column : call.table.columns) {
        const qsizetype at = assigned.names.indexOf(column.name);
        columns.append((at < 0 ? u"\"t0\"."_s + quoteIdentifier(column.name) : placeholder(column, dialect)) + u" AS "_s
            + quoteIdentifier(column.name));
        if (at >= 0)
            params.append(assigned.values.at(at));
    }
    const SqlFragment in = keyIn(u"\"t0\""_s, primaryKeyColumn(call.table), ids, dialect);
    return {u"(SELECT "_s + columns.join(u", "_s) + u" FROM "_s + quoteIdentifier(call.table.name)
            + u" AS \"t0\" WHERE "_s + in.sql + u") AS \"t0\""_s,
        params + in.params};
}

} // namespace

[[noreturn]] void throwPermissionDenied(const RestCall &call)
{
    throwPolicyViolation(call.scope.caller.signedIn(), u"permission denied for table %1"_s.arg(call.table.name));
}

[[noreturn]] void throwNewRowViolation(const RestCall &call)
{
    throwPolicyViolation(call.scope.caller.signedIn(),
        u"new row violates row-level security policy for table \"%1\""_s.arg(call.table.name));
}

const Column &bodyColumn(const TableSchema &table, const QString &name)
{
    const Column *column = table.column(name);
    if (!column)
        throw RestError{400, u"PGRST204"_s,
            u"Could not find the '%1' column of '%2' in the schema cache"_s.arg(name.left(80), table.name), {}, {}};
    return *column;
}

void requireHomeReferences(Database &db, const RestCall &call, const QList<QJsonObject> &written, const QString &rows,
    const QVariantList &params)
{
    for (const ForeignKey &key : tenantReferences(call.policy, call.table)) {
        const bool set = std::any_of(written.begin(), written.end(), [&](const QJsonObject &row) {
            const QJsonValue value = row.value(key.column);
            return !value.isUndefined() && !value.isNull();
        });
        if (!set)
            continue;
        const SqlResult strays = db.exec(
            u"SELECT COUNT(*) FROM "_s + rows + u" WHERE NOT "_s + referenceStaysHome(call.policy, key, u"\"t0\""_s),
            params);
        if (strays.scalar().toLongLong() == 0)
            continue;
        throw restErrorOf(SqlError(u"23503"_s, {}));
    }
}

SqlFragment reachedRows(const RestCall &call, Access access, Dialect dialect)
{
    return allOf({policyPredicate(call.policy, u"\"t0\""_s, access, call.scope),
        conditionsSql(call.table, u"\"t0\""_s, call.plan.levels.value(QString()).conditions, dialect)});
}

QString restaurantText(const TablePolicy &policy, Dialect dialect)
{
    const QString restaurant = restaurantExpression(policy, u"\"t0\""_s);
    if (restaurant.isEmpty())
        return u"NULL"_s;
    return dialect == Dialect::postgres ? u"CAST("_s + restaurant + u" AS text)"_s : restaurant;
}

Assignments assignmentsOf(const RestCall &call, const QJsonObject &body, const QStringList &kept, Dialect dialect)
{
    const WriteRule &rule = call.policy.update;
    Assignments out;
    for (auto it = body.constBegin(); it != body.constEnd(); ++it) {
        const Column &column = bodyColumn(call.table, it.key());
        if (kept.contains(column.name))
            continue;
        if (!rule.columns.isEmpty() && !rule.columns.contains(column.name))
            throwPermissionDenied(call);
        out.names.append(column.name);
        out.values.append(encodeJson(it.value(), column, dialect));
    }
    // Rows remember when they last changed, whoever changes them.
    if (const Column *stamp = call.table.column(u"updated_at"_s); stamp && !body.contains(u"updated_at"_s)) {
        out.names.append(stamp->name);
        out.values.append(timestampNow());
    }
    return out;
}

void requireHomeReferencesAfter(
    Database &db, const RestCall &call, const QJsonObject &body, const Assignments &assigned, const QStringList &ids)
{
    forChunks(ids, [&](const QStringList &slice) {
        const SqlFragment rows = rowsAsWritten(db.dialect(), call, assigned, slice);
        requireHomeReferences(db, call, {body}, rows.sql, rows.params);
    });
}

void assign(Database &db, const RestCall &call, const Assignments &assigned, const QStringList &ids)
{
    if (assigned.names.isEmpty())
        return;
    QStringList assignments;
    for (const QString &name : assigned.names)
        assignments.append(quoteIdentifier(name) + u" = "_s + placeholder(*call.table.column(name), db.dialect()));
    execOnKeys(db, call.table, ids,
        u"UPDATE "_s + quoteIdentifier(call.table.name) + u" SET "_s + assignments.join(u", "_s), assigned.values);
}

void requireWritableAsWritten(Database &db, const RestCall &call, const Assignments &assigned, const QStringList &ids,
    const QHash<QString, QString> &restaurantBefore)
{
    const Dialect dialect = db.dialect();
    const Column &key = primaryKeyColumn(call.table);
    forChunks(ids, [&](const QStringList &slice) {
        const SqlFragment rows = rowsAsWritten(dialect, call, assigned, slice);
        const SqlFragment allowed
            = policyPredicate(call.policy, u"\"t0\""_s, Access::update, call.scope, RowState::written);
        const SqlResult after = db.exec(u"SELECT "_s + selectExpression(u"\"t0\""_s, key, dialect) + u", "_s
                + restaurantText(call.policy, dialect) + u" FROM "_s + rows.sql + u" WHERE "_s + allowed.sql,
            rows.params + allowed.params);
        if (after.rows.size() != slice.size())
            throwNewRowViolation(call);
        for (const QVariantList &row : after.rows) {
            if (row.value(1).toString() != restaurantBefore.value(row.value(0).toString()))
                throwNewRowViolation(call);
        }
    });
}

std::optional<QString> collidingKey(Database &db, const RestCall &call, const QJsonObject &row)
{
    const Dialect dialect = db.dialect();
    QList<SqlFragment> parts;
    for (const QString &name : call.conflictColumns) {
        const Column &column = requireColumn(call.table, name);
        const QJsonValue value = row.value(column.name);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        parts.append({u"\"t0\"."_s + quoteIdentifier(column.name) + u" = "_s + placeholder(column, dialect),
            {encodeJson(value, column, dialect)}});
    }
    const auto firstTwo = [&](const QList<SqlFragment> &where) {
        const SqlFragment found = keysWhere(call.table, primaryKeyColumn(call.table), allOf(where), dialect);
        return db.exec(found.sql + u" LIMIT 2"_s, found.params).rows;
    };
    const QList<QVariantList> visible
        = firstTwo(parts + QList{policyPredicate(call.policy, u"\"t0\""_s, Access::read, call.scope)});
    // Columns that do not single out a row are no unique key to resolve on.
    if (visible.size() > 1)
        throw RestError{400, u"42P10"_s, u"no unique constraint matches the on_conflict columns"_s, {}, {}};
    if (visible.size() == 1)
        return visible.first().value(0).toString();
    // Only the primary key is known to be unique across restaurants; on other columns a
    // row elsewhere is as if it did not exist.
    if (call.conflictColumns != call.table.primaryKey)
        return std::nullopt;
    const QList<QVariantList> any = firstTwo(parts);
    if (any.isEmpty())
        return std::nullopt;
    return any.first().value(0).toString();
}

InsertBuilder insertOf(const RestCall &call, const QJsonObject &row, Dialect dialect)
{
    const WriteRule &rule = call.policy.insert;
    const Column &key = primaryKeyColumn(call.table);
    InsertBuilder out(call.table, dialect);
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        const Column &column = bodyColumn(call.table, it.key());
        if (!rule.columns.isEmpty() && !rule.columns.contains(column.name) && column.name != key.name
            && column.name != call.policy.createdBy)
            throwPermissionDenied(call);
        out.set(column, encodeJson(it.value(), column, dialect));
    }
    return out;
}

void requireInsertable(Database &db, const RestCall &call, const QList<InsertBuilder> &rows)
{
    const SqlFragment asRows = InsertBuilder::asRows(rows);
    const SqlFragment allowed = policyPredicate(call.policy, u"\"t0\""_s, Access::insert, call.scope);
    const SqlResult permitted
        = db.exec(u"SELECT COUNT(*) FROM "_s + asRows.sql + u" WHERE "_s + allowed.sql, asRows.params + allowed.params);
    if (permitted.scalar().toLongLong() != rows.size())
        throwNewRowViolation(call);
}

void mergeInto(Database &db, const RestCall &call, const QString &id, const QJsonObject &row)
{
    if (!call.policy.update.allowed)
        throwNewRowViolation(call);
    const Dialect dialect = db.dialect();
    const Column &key = primaryKeyColumn(call.table);
    const SqlFragment reached = keysWhere(call.table, key,
        allOf({keyIn(u"\"t0\""_s, key, {id}, dialect),
            policyPredicate(call.policy, u"\"t0\""_s, Access::update, call.scope)}),
        dialect, restaurantText(call.policy, dialect));
    const SqlResult stored = db.exec(reached.sql, reached.params);
    if (stored.rows.isEmpty())
        throwNewRowViolation(call);
    QStringList kept = call.conflictColumns;
    kept.append(key.name);
    if (!call.policy.createdBy.isEmpty())
        kept.append(call.policy.createdBy);
    const Assignments assigned = assignmentsOf(call, row, kept, dialect);
    requireHomeReferencesAfter(db, call, row, assigned, {id});
    requireWritableAsWritten(db, call, assigned, {id}, {{id, stored.rows.first().value(1).toString()}});
    assign(db, call, assigned, {id});
}

} // namespace orvenna::server
