// RestService: the write path of the data API. Each request is one transaction on the
// serving thread: every row checked against the table's policies before and as it would
// be written, then written, read back for the reply, and published after commit.
#include "rest/rest_service.h"

#include "policy/tenant_references.h"
#include "rest/json_body.h"
#include "rest/rest_call.h"
#include "rest/rest_errors.h"
#include "rest/row_codec.h"
#include "rest/row_reader.h"
#include "rest/sql_builder.h"
#include "store/stored_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void throwPermissionDenied(const RestCall &call)
{
    throwPolicyViolation(call.scope.caller.signedIn(), u"permission denied for table %1"_s.arg(call.table.name));
}

[[noreturn]] void throwNewRowViolation(const RestCall &call)
{
    throwPolicyViolation(call.scope.caller.signedIn(),
        u"new row violates row-level security policy for table \"%1\""_s.arg(call.table.name));
}

// Each row is checked, written and announced on the thread that serves every write; the
// application writes rows one at a time or a menu's few dozen together.
constexpr qsizetype maxBulkRows = 1000;

// The body's rows: one object or an array of objects.
QList<QJsonObject> bodyRows(const QByteArray &body, bool arrayAllowed)
{
    const std::optional<QJsonDocument> read = readJsonBody(body);
    const auto invalid = [] { return RestError{400, u"PGRST102"_s, u"Empty or invalid json"_s, {}, {}}; };
    if (!read)
        throw invalid();
    const QJsonDocument &doc = *read;
    if (doc.isObject())
        return {doc.object()};
    if (!doc.isArray() || !arrayAllowed)
        throw invalid();
    if (doc.array().size() > maxBulkRows) {
        throw RestError{400, u"PGRST102"_s, u"Too many rows in one request"_s,
            u"A bulk insert holds at most %1 rows."_s.arg(maxBulkRows), u"Send the rows in several requests."_s};
    }
    QList<QJsonObject> rows;
    for (const QJsonValue &value : doc.array()) {
        if (!value.isObject())
            throw invalid();
        rows.append(value.toObject());
    }
    return rows;
}

const Column &bodyColumn(const TableSchema &table, const QString &name)
{
    const Column *column = table.column(name);
    if (!column)
        throw RestError{400, u"PGRST204"_s,
            u"Could not find the '%1' column of '%2' in the schema cache"_s.arg(name.left(80), table.name), {}, {}};
    return *column;
}

// Refuses rows that would point at another restaurant's row with the reply of a
// missing key: a row elsewhere and no row at all get the same answer.
// `rows` is a subquery of the rows as they would be written, aliased "t0".
void requireHomeReferences(
    Database &db, const RestCall &call, const QJsonObject &written, const QString &rows, const QVariantList &params)
{
    for (const ForeignKey &key : tenantReferences(call.policy, call.table)) {
        const QJsonValue value = written.value(key.column);
        if (value.isUndefined() || value.isNull())
            continue;
        const SqlResult strays = db.exec(
            u"SELECT COUNT(*) FROM "_s + rows + u" WHERE NOT "_s + referenceStaysHome(call.policy, key, u"\"t0\""_s),
            params);
        if (strays.scalar().toLongLong() == 0)
            continue;
        throw restErrorOf(SqlError(u"23503"_s, {}));
    }
}

QJsonArray inKeyOrder(const QJsonArray &rows, const QStringList &ids, const QString &key)
{
    // A representation lists rows in the order the request wrote them; rows whose
    // select omits the key keep the engine's order.
    if (rows.isEmpty() || !rows.first().toObject().contains(key))
        return rows;
    QHash<QString, QJsonValue> byId;
    for (const QJsonValue &row : rows)
        byId.insert(row.toObject().value(key).toString(), row);
    QJsonArray out;
    for (const QString &id : ids) {
        if (byId.contains(id))
            out.append(byId.value(id));
    }
    return out;
}

// The rows a PATCH or DELETE reaches: those the caller's policy for `access` allows
// among the ones the request's top-level filters pick.
SqlFragment reachedRows(const RestCall &call, Access access, Dialect dialect)
{
    return allOf({policyPredicate(call.policy, u"\"t0\""_s, access, call.scope),
        conditionsSql(call.table, u"\"t0\""_s, call.plan.levels.value(QString()).conditions, dialect)});
}

// The table's restaurant of a row under "t0" as text, to compare before and after a write.
QString restaurantText(const TablePolicy &policy, Dialect dialect)
{
    const QString restaurant = restaurantExpression(policy, u"\"t0\""_s);
    if (restaurant.isEmpty())
        return u"NULL"_s;
    return dialect == Dialect::postgres ? u"CAST("_s + restaurant + u" AS text)"_s : restaurant;
}

// The columns a write sets and their values: the body's, as the rule allows, and the
// time of the change. `kept` are left as stored.
struct Assignments {
    QStringList names;
    QVariantList values;
};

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

// The stored rows of `ids` as the assignments would leave them, a subquery aliased "t0".
SqlFragment rowsAsWritten(Dialect dialect, const RestCall &call, const Assignments &assigned, const QStringList &ids)
{
    QStringList columns;
    QVariantList params;
    for (const Column &column : call.table.columns) {
        const qsizetype at = assigned.names.indexOf(column.name);
        columns.append((at < 0 ? u"\"t0\"."_s + quoteIdentifier(column.name) : placeholder(column, dialect))
            + u" AS "_s + quoteIdentifier(column.name));
        if (at >= 0)
            params.append(assigned.values.at(at));
    }
    const SqlFragment in = keyIn(u"\"t0\""_s, primaryKeyColumn(call.table), ids, dialect);
    return {u"(SELECT "_s + columns.join(u", "_s) + u" FROM "_s + quoteIdentifier(call.table.name)
            + u" AS \"t0\" WHERE "_s + in.sql + u") AS \"t0\""_s,
        params + in.params};
}

// The rows of `ids` as they would be written must point only at the caller's restaurant.
void requireHomeReferencesAfter(
    Database &db, const RestCall &call, const QJsonObject &body, const Assignments &assigned, const QStringList &ids)
{
    forChunks(ids, [&](const QStringList &slice) {
        const SqlFragment rows = rowsAsWritten(db.dialect(), call, assigned, slice);
        requireHomeReferences(db, call, body, rows.sql, rows.params);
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

// The rows as the assignments would leave them must still be writable by the caller, in
// the same restaurant. Checked before they are written, so that a row moved elsewhere is
// refused the same whatever that restaurant holds: no constraint on its rows answers first.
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

// The key of the stored row that `row` collides with on the conflict columns. Rows the
// caller may read decide first, so whether the columns single out a row does not depend
// on what other restaurants hold. A row the caller cannot see still collides on the
// primary key, as the engine makes it do, and is then refused by the update policy. (The
// row itself was checked to be the caller's to insert, so on keys that include the
// restaurant only the caller's own rows can collide.)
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

// The row to insert as the caller may write it: the body's columns, as the insert rule
// allows (the key and the creator's column always).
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

void requireInsertable(Database &db, const RestCall &call, const QJsonObject &row)
{
    const SqlFragment asRow = insertOf(call, row, db.dialect()).asRow();
    const SqlFragment allowed = policyPredicate(call.policy, u"\"t0\""_s, Access::insert, call.scope);
    const SqlResult permitted
        = db.exec(u"SELECT COUNT(*) FROM "_s + asRow.sql + u" WHERE "_s + allowed.sql, asRow.params + allowed.params);
    if (permitted.scalar().toLongLong() != 1)
        throwNewRowViolation(call);
}

// Writes `row` over the stored row `id` it collided with, as an update would: the stored
// row must be one the caller may update, and stay so in the same restaurant.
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

// The rows an insert wrote: every key in the request's order, those merged into a
// stored row among them with the rows as they stood before.
struct Inserted {
    QStringList ids;
    QStringList mergedIds;
    QHash<QString, QJsonObject> mergedBefore;
};

// The row with only the columns the request names (?columns=), and the creator's.
QJsonObject requestedColumns(const RestCall &call, QJsonObject row)
{
    if (!call.plan.columns.isEmpty()) {
        for (const QString &name : row.keys()) {
            if (!call.plan.columns.contains(name))
                row.remove(name);
        }
    }
    if (!call.policy.createdBy.isEmpty())
        row.insert(call.policy.createdBy, call.scope.caller.userId);
    return row;
}

// Writes one row of an insert: a new row, or, as the request resolves a collision, a
// merge into the stored row or nothing.
void insertRow(Database &db, const RestCall &call, RowReader &reader, QJsonObject row, Inserted &written)
{
    // The new row must belong where the caller may write it; checked first, so that
    // neither a collision nor a constraint tells anything of other restaurants' rows.
    requireInsertable(db, call, row);
    if (call.duplicates != RestCall::Duplicates::refuse) {
        if (const std::optional<QString> existing = collidingKey(db, call, row)) {
            if (call.duplicates == RestCall::Duplicates::ignore)
                return;
            written.mergedBefore.insert(reader.rowsById(call.table, {*existing}));
            mergeInto(db, call, *existing, row);
            written.ids.append(*existing);
            written.mergedIds.append(*existing);
            return;
        }
    }
    const Dialect dialect = db.dialect();
    const Column &key = primaryKeyColumn(call.table);
    // The key is made here when the client leaves it out, so the row can be read back.
    if (!row.contains(key.name) || row.value(key.name).isNull())
        row.insert(key.name, newUuid());
    const InsertBuilder values = insertOf(call, row, dialect);
    const SqlFragment asRow = values.asRow();
    requireHomeReferences(db, call, row, asRow.sql, asRow.params);
    const SqlFragment statement = values.statement();
    db.exec(statement.sql, statement.params);
    written.ids.append(encodeText(row.value(key.name).toString(), key, dialect).toString());
}

HttpResponse rowsReply(int status, const RestCall &call, const QJsonArray &rows)
{
    if (!call.representation)
        return HttpResponse::noContent(status == 200 ? 204 : status);
    if (call.singular)
        return HttpResponse::json(status, rows.first());
    return HttpResponse::json(status, rows);
}

} // namespace

HttpResponse RestService::write(const RestCall &call)
{
    using Write = HttpResponse (RestService::*)(const RestCall &);
    static const QHash<QByteArray, Write> writes{
        {"POST", &RestService::insert}, {"PATCH", &RestService::update}, {"DELETE", &RestService::remove}};
    const Write found = writes.value(call.request.method);
    if (!found) {
        throw RestError{405, u"PGRST117"_s,
            u"Unsupported HTTP method: %1"_s.arg(QString::fromLatin1(call.request.method.left(20))), {}, {}};
    }
    return (this->*found)(call);
}

HttpResponse RestService::insert(const RestCall &call)
{
    const WriteRule &rule = call.policy.insert;
    if (!rule.allowed || !call.scope.caller.signedIn())
        throwNewRowViolation(call);
    const QList<QJsonObject> rows = bodyRows(call.request.body, true);
    for (const QString &column : call.plan.columns)
        bodyColumn(call.table, column);

    Database &db = m_context.db;
    const Column &key = primaryKeyColumn(call.table);
    RowReader reader(db, m_context.schema, call.scope);
    Inserted written;
    Transaction transaction(db);
    for (const QJsonObject &row : rows)
        insertRow(db, call, reader, requestedColumns(call, row), written);
    const QStringList &ids = written.ids;

    QJsonArray representation;
    if (call.representation) {
        representation = inKeyOrder(reader.readByKeys(call.table, call.plan, ids), ids, key.name);
        if (call.singular && representation.size() != 1)
            throwNotSingle(representation.size());
    }
    const QHash<QString, QJsonObject> records = reader.rowsById(call.table, ids);
    transaction.commit();

    QStringList insertedIds = ids;
    for (const QString &id : std::as_const(written.mergedIds))
        insertedIds.removeOne(id);
    if (!insertedIds.isEmpty())
        m_context.bus.publishRows(call.table.name, u"INSERT"_s, insertedIds, records, {});
    if (!written.mergedIds.isEmpty())
        m_context.bus.publishRows(call.table.name, u"UPDATE"_s, written.mergedIds, records, written.mergedBefore);
    return rowsReply(201, call, representation).withHeader("Content-Range", "*/*");
}

HttpResponse RestService::update(const RestCall &call)
{
    const WriteRule &rule = call.policy.update;
    if (!rule.allowed || !call.scope.caller.signedIn())
        throwPermissionDenied(call);
    const QJsonObject body = bodyRows(call.request.body, false).first();

    Database &db = m_context.db;
    const Dialect dialect = db.dialect();
    const Column &key = primaryKeyColumn(call.table);

    const Assignments assigned = assignmentsOf(call, body, {}, dialect);

    Transaction transaction(db);
    QStringList ids;
    QHash<QString, QString> restaurantBefore;
    const SqlFragment reached = keysWhere(
        call.table, key, reachedRows(call, Access::update, dialect), dialect, restaurantText(call.policy, dialect));
    for (const QVariantList &row : db.exec(reached.sql, reached.params).rows) {
        ids.append(row.value(0).toString());
        restaurantBefore.insert(ids.last(), row.value(1).toString());
    }

    requireHomeReferencesAfter(db, call, body, assigned, ids);
    requireWritableAsWritten(db, call, assigned, ids, restaurantBefore);
    RowReader reader(db, m_context.schema, call.scope);
    const QHash<QString, QJsonObject> before = reader.rowsById(call.table, ids);
    assign(db, call, assigned, ids);

    QJsonArray representation;
    if (call.representation) {
        representation = reader.readByKeys(call.table, call.plan, ids);
        if (call.singular && representation.size() != 1)
            throwNotSingle(representation.size());
    } else if (call.singular && ids.size() != 1) {
        throwNotSingle(ids.size());
    }
    const QHash<QString, QJsonObject> after = reader.rowsById(call.table, ids);
    transaction.commit();

    m_context.bus.publishRows(call.table.name, u"UPDATE"_s, ids, after, before);
    return rowsReply(200, call, representation);
}

HttpResponse RestService::remove(const RestCall &call)
{
    const WriteRule &rule = call.policy.remove;
    if (!rule.allowed || !call.scope.caller.signedIn())
        throwPermissionDenied(call);

    Database &db = m_context.db;
    const Dialect dialect = db.dialect();
    const Column &key = primaryKeyColumn(call.table);

    Transaction transaction(db);
    const SqlFragment reached = keysWhere(call.table, key, reachedRows(call, Access::remove, dialect), dialect);
    QStringList ids;
    for (const QVariantList &row : db.exec(reached.sql, reached.params).rows)
        ids.append(row.value(0).toString());

    RowReader reader(db, m_context.schema, call.scope);
    QJsonArray representation;
    if (call.representation)
        representation = reader.readByKeys(call.table, call.plan, ids);
    if (call.singular && ids.size() != 1)
        throwNotSingle(ids.size());
    // The whole rows go on the bus so realtime can judge who may hear of their deletion.
    const QHash<QString, QJsonObject> before = reader.rowsById(call.table, ids);
    execOnKeys(db, call.table, ids, u"DELETE FROM "_s + quoteIdentifier(call.table.name));
    transaction.commit();

    m_context.bus.publishRows(call.table.name, u"DELETE"_s, ids, {}, before);
    return rowsReply(200, call, representation);
}

} // namespace orvenna::server
