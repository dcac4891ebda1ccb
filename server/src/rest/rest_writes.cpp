// RestService: the write path of the data API. Each request is one transaction on the
// writer's thread: every row checked against the table's policies before and as it would
// be written, then written, read back for the reply, and published after commit.
#include "rest/rest_service.h"

#include "rest/json_body.h"
#include "rest/rest_call.h"
#include "rest/rest_errors.h"
#include "rest/row_codec.h"
#include "rest/row_reader.h"
#include "rest/row_writes.h"
#include "rest/sql_builder.h"
#include "store/stored_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <functional>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

// Each row is checked, written and announced on the one thread that writes; the
// application writes rows one at a time or a menu's few dozen together.
constexpr qsizetype maxBulkRows = 1000;
// Many rows are checked and written this many at a time: a few statements a slice rather
// than a few a row, each of a bounded size, with a chance to step aside between two.
constexpr qsizetype rowSlice = 100;
// How many times an insert that stepped aside between slices for other callers' writes
// starts over before it runs straight through.
constexpr int maxStarts = 3;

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

// Writes rows that are new: checked against the insert policy and their references, then
// inserted, each step one statement for all of them.
void insertNewRows(Database &db, const RestCall &call, QList<QJsonObject> rows, Inserted &written)
{
    const Dialect dialect = db.dialect();
    const Column &key = primaryKeyColumn(call.table);
    QList<InsertBuilder> values;
    for (QJsonObject &row : rows) {
        // The key is made here when the client leaves it out, so the row can be read back.
        if (!row.contains(key.name) || row.value(key.name).isNull())
            row.insert(key.name, newUuid());
        values.append(insertOf(call, row, dialect));
    }
    // The rows must belong where the caller may write them; checked first, so that no
    // constraint tells anything of other restaurants' rows.
    requireInsertable(db, call, values);
    const SqlFragment asRows = InsertBuilder::asRows(values);
    requireHomeReferences(db, call, rows, asRows.sql, asRows.params);
    for (const SqlFragment &statement : InsertBuilder::statements(values))
        db.exec(statement.sql, statement.params);
    for (const QJsonObject &row : std::as_const(rows))
        written.ids.append(encodeText(row.value(key.name).toString(), key, dialect).toString());
}

// Writes one row of an insert that resolves collisions: a merge into the stored row it
// collides with, nothing, or a new row.
void upsertRow(Database &db, const RestCall &call, RowReader &reader, const QJsonObject &row, Inserted &written)
{
    // Checked before the collision is looked for, so that it tells nothing of other
    // restaurants' rows.
    requireInsertable(db, call, {insertOf(call, row, db.dialect())});
    if (const std::optional<QString> existing = collidingKey(db, call, row)) {
        if (call.duplicates == RestCall::Duplicates::ignore)
            return;
        written.mergedBefore.insert(reader.rowsById(call.table, {*existing}));
        mergeInto(db, call, *existing, row);
        written.ids.append(*existing);
        written.mergedIds.append(*existing);
        return;
    }
    insertNewRows(db, call, {row}, written);
}

HttpResponse rowsReply(int status, const RestCall &call, const QJsonArray &rows)
{
    if (!call.representation)
        return HttpResponse::noContent(status == 200 ? 204 : status);
    if (call.singular)
        return HttpResponse::json(status, rows.first());
    return HttpResponse::json(status, rows);
}

// The reply, with its changes to be published once the write committed.
Written<HttpResponse> announcing(HttpResponse reply, ChangeBus &bus, QList<RowChange> changes)
{
    return {std::move(reply), [&bus, changes = std::move(changes)] { bus.publishAll(changes); }};
}

// Runs `slice(from, count)` over `total` rows a slice at a time inside `transaction`.
// Between two slices, while the write has started fewer than maxStarts times, it steps
// aside when another caller's write waits: it rolls back, so that nothing of it is kept or
// seen, serves the others and answers false, for the write to start over.
bool inSlices(WriteTurn &turn, Transaction &transaction, int start, qsizetype total,
    const std::function<void(qsizetype from, qsizetype count)> &slice)
{
    for (qsizetype at = 0; at < total; at += rowSlice) {
        if (at > 0 && start < maxStarts && turn.othersWaiting()) {
            transaction.rollback();
            turn.serveOthers();
            return false;
        }
        slice(at, std::min(rowSlice, total - at));
    }
    return true;
}

} // namespace

Written<HttpResponse> RestService::write(const RestCall &call, WriteTurn &turn)
{
    using Write = Written<HttpResponse> (RestService::*)(const RestCall &, WriteTurn &);
    static const QHash<QByteArray, Write> writes{
        {"POST", &RestService::insert}, {"PATCH", &RestService::update}, {"DELETE", &RestService::remove}};
    const Write found = writes.value(call.request.method);
    if (!found) {
        throw RestError{405, u"PGRST117"_s,
            u"Unsupported HTTP method: %1"_s.arg(QString::fromLatin1(call.request.method.left(20))), {}, {}};
    }
    return (this->*found)(call, turn);
}

Written<HttpResponse> RestService::insert(const RestCall &call, WriteTurn &turn)
{
    const WriteRule &rule = call.policy.insert;
    if (!rule.allowed || !call.scope.caller.signedIn())
        throwNewRowViolation(call);
    const QList<QJsonObject> rows = bodyRows(call.request.body, true);
    for (const QString &column : call.plan.columns)
        bodyColumn(call.table, column);

    Database &db = turn.db;
    const Column &key = primaryKeyColumn(call.table);
    const bool sliced = call.duplicates == RestCall::Duplicates::refuse;
    // A write made to start over steps aside again, so that others keep being served;
    // after a few such starts it runs straight, so that it ends.
    for (int start = 0;; ++start) {
        RowReader reader(db, m_context.schema, call.scope);
        Inserted written;
        Transaction transaction(db);
        // The rows as stored, for realtime, read back slice by slice as well.
        QHash<QString, QJsonObject> records;
        if (sliced) {
            const bool whole = inSlices(turn, transaction, start, rows.size(), [&](qsizetype from, qsizetype count) {
                QList<QJsonObject> slice;
                for (const QJsonObject &row : rows.mid(from, count))
                    slice.append(requestedColumns(call, row));
                insertNewRows(db, call, slice, written);
                records.insert(reader.rowsById(call.table, written.ids.mid(from)));
            });
            if (!whole)
                continue;
        } else {
            for (const QJsonObject &row : rows)
                upsertRow(db, call, reader, requestedColumns(call, row), written);
            records = reader.rowsById(call.table, written.ids);
        }
        const QStringList &ids = written.ids;

        QJsonArray representation;
        if (call.representation) {
            representation = inKeyOrder(reader.readByKeys(call.table, call.plan, ids), ids, key.name);
            if (call.singular && representation.size() != 1)
                throwNotSingle(representation.size());
        }
        transaction.commit();

        QStringList insertedIds = ids;
        for (const QString &id : std::as_const(written.mergedIds))
            insertedIds.removeOne(id);
        return announcing(rowsReply(201, call, representation).withHeader("Content-Range", "*/*"), m_context.bus,
            rowChanges(call.table.name, u"INSERT"_s, insertedIds, records, {})
                + rowChanges(call.table.name, u"UPDATE"_s, written.mergedIds, records, written.mergedBefore));
    }
}

Written<HttpResponse> RestService::update(const RestCall &call, WriteTurn &turn)
{
    const WriteRule &rule = call.policy.update;
    if (!rule.allowed || !call.scope.caller.signedIn())
        throwPermissionDenied(call);
    const QJsonObject body = bodyRows(call.request.body, false).first();

    Database &db = turn.db;
    const Dialect dialect = db.dialect();
    const Column &key = primaryKeyColumn(call.table);

    const Assignments assigned = assignmentsOf(call, body, {}, dialect);

    for (int start = 0;; ++start) {
        Transaction transaction(db);
        QStringList ids;
        QHash<QString, QString> restaurantBefore;
        const SqlFragment reached = keysWhere(
            call.table, key, reachedRows(call, Access::update, dialect), dialect, restaurantText(call.policy, dialect));
        for (const QVariantList &row : db.exec(reached.sql, reached.params).rows) {
            ids.append(row.value(0).toString());
            restaurantBefore.insert(ids.last(), row.value(1).toString());
        }

        RowReader reader(db, m_context.schema, call.scope);
        QHash<QString, QJsonObject> before;
        QHash<QString, QJsonObject> after;
        // Every slice is checked before it is written; a refused one undoes them all.
        const bool whole = inSlices(turn, transaction, start, ids.size(), [&](qsizetype from, qsizetype count) {
            const QStringList slice = ids.mid(from, count);
            requireHomeReferencesAfter(db, call, body, assigned, slice);
            requireWritableAsWritten(db, call, assigned, slice, restaurantBefore);
            before.insert(reader.rowsById(call.table, slice));
            assign(db, call, assigned, slice);
            after.insert(reader.rowsById(call.table, slice));
        });
        if (!whole)
            continue;

        QJsonArray representation;
        if (call.representation) {
            representation = reader.readByKeys(call.table, call.plan, ids);
            if (call.singular && representation.size() != 1)
                throwNotSingle(representation.size());
        } else if (call.singular && ids.size() != 1) {
            throwNotSingle(ids.size());
        }
        transaction.commit();
        return announcing(rowsReply(200, call, representation), m_context.bus,
            rowChanges(call.table.name, u"UPDATE"_s, ids, after, before));
    }
}

Written<HttpResponse> RestService::remove(const RestCall &call, WriteTurn &turn)
{
    const WriteRule &rule = call.policy.remove;
    if (!rule.allowed || !call.scope.caller.signedIn())
        throwPermissionDenied(call);

    Database &db = turn.db;
    const Dialect dialect = db.dialect();
    const Column &key = primaryKeyColumn(call.table);

    for (int start = 0;; ++start) {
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
        QHash<QString, QJsonObject> before;
        const bool whole = inSlices(turn, transaction, start, ids.size(), [&](qsizetype from, qsizetype count) {
            const QStringList slice = ids.mid(from, count);
            before.insert(reader.rowsById(call.table, slice));
            execOnKeys(db, call.table, slice, u"DELETE FROM "_s + quoteIdentifier(call.table.name));
        });
        if (!whole)
            continue;
        transaction.commit();
        return announcing(rowsReply(200, call, representation), m_context.bus,
            rowChanges(call.table.name, u"DELETE"_s, ids, {}, before));
    }
}

} // namespace orvenna::server
