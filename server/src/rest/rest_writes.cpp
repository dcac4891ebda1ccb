// RestService: the write path of the data API. Each request is one transaction on the
// serving thread: every row checked against the table's policies before and as it would
// be written, then written, read back for the reply, and published after commit.
#include "rest/rest_service.h"

#include "rest/json_body.h"
#include "rest/rest_call.h"
#include "rest/rest_errors.h"
#include "rest/row_codec.h"
#include "rest/row_reader.h"
#include "rest/row_writes.h"
#include "rest/sql_builder.h"
#include "store/step_aside.h"
#include "store/stored_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

// Each row is checked, written and announced on the thread that serves every write; the
// application writes rows one at a time or a menu's few dozen together.
constexpr qsizetype maxBulkRows = 1000;
// New rows are checked and written this many at a time: a few statements a slice rather
// than a few a row, each of a bounded size.
constexpr qsizetype insertSlice = 100;
// How many times an insert that stepped aside between slices starts over before it runs
// straight through.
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

} // namespace

QCoro::Task<HttpResponse> RestService::write(const RestCall &call)
{
    if (call.request.method == "POST")
        co_return co_await insert(call);
    using Write = HttpResponse (RestService::*)(const RestCall &);
    static const QHash<QByteArray, Write> writes{{"PATCH", &RestService::update}, {"DELETE", &RestService::remove}};
    const Write found = writes.value(call.request.method);
    if (!found) {
        throw RestError{405, u"PGRST117"_s,
            u"Unsupported HTTP method: %1"_s.arg(QString::fromLatin1(call.request.method.left(20))), {}, {}};
    }
    co_return (this->*found)(call);
}

QCoro::Task<HttpResponse> RestService::insert(const RestCall &call)
{
    const WriteRule &rule = call.policy.insert;
    if (!rule.allowed || !call.scope.caller.signedIn())
        throwNewRowViolation(call);
    const QList<QJsonObject> rows = bodyRows(call.request.body, true);
    for (const QString &column : call.plan.columns)
        bodyColumn(call.table, column);

    Database &db = m_context.db;
    const Column &key = primaryKeyColumn(call.table);
    const bool sliced = call.duplicates == RestCall::Duplicates::refuse;
    // A write made to start over steps aside again, so that others keep being served;
    // after a few such starts it runs straight, so that it ends.
    for (int start = 0;; ++start) {
        RowReader reader(db, m_context.schema, call.scope);
        Inserted written;
        Transaction transaction(db);
        bool undone = false;
        if (sliced) {
            for (qsizetype at = 0; at < rows.size(); at += insertSlice) {
                if (at > 0 && start < maxStarts) {
                    undone = !co_await stepAside(db, transaction, m_stepContext);
                    if (undone)
                        break;
                }
                QList<QJsonObject> slice;
                for (const QJsonObject &row : rows.mid(at, insertSlice))
                    slice.append(requestedColumns(call, row));
                insertNewRows(db, call, slice, written);
            }
        } else {
            for (const QJsonObject &row : rows)
                upsertRow(db, call, reader, requestedColumns(call, row), written);
        }
        if (undone)
            continue;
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
        co_return rowsReply(201, call, representation).withHeader("Content-Range", "*/*");
    }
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
