#include "functions/row_writer.h"

#include "rest/row_codec.h"
#include "rest/sql_builder.h"
#include "store/stored_values.h"

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

QString quoted(const QString &identifier)
{
    return u'"' + identifier + u'"';
}

} // namespace

RowWriter::RowWriter(Database &db, const SchemaCatalog &schema)
    : m_db(db)
    , m_schema(schema)
{
}

const TableSchema &RowWriter::tableOf(const QString &table) const
{
    const TableSchema *schema = m_schema.table(table);
    if (!schema)
        throw SqlError(u"42P01"_s, u"unknown table "_s + table);
    return *schema;
}

QString RowWriter::columnsOf(const TableSchema &table) const
{
    QStringList expressions;
    for (const Column &column : table.columns)
        expressions.append(selectExpression(quoted(table.name), column, m_db.dialect()));
    return expressions.join(u", "_s);
}

QJsonObject RowWriter::decodeRow(const TableSchema &table, const QVariantList &row) const
{
    QJsonObject out;
    for (qsizetype i = 0; i < table.columns.size() && i < row.size(); ++i)
        out.insert(table.columns[i].name, decodeValue(row[i], table.columns[i]));
    return out;
}

void RowWriter::note(const QString &table, const QString &type, const QJsonObject &record, const QJsonObject &old)
{
    m_changes.append(
        RowChange{.table = table, .type = type, .record = record, .oldRecord = old, .commitTimestamp = timestampNow()});
}

QJsonObject RowWriter::insert(const QString &table, const QJsonObject &values)
{
    const TableSchema &schema = tableOf(table);
    QStringList names;
    QStringList holes;
    QVariantList params;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const Column *column = schema.column(it.key());
        if (!column)
            throw SqlError(u"42703"_s, u"unknown column "_s + it.key());
        names.append(quoted(column->name));
        holes.append(placeholder(*column, m_db.dialect()));
        params.append(encodeJson(it.value(), *column, m_db.dialect()));
    }
    const QString sql = u"INSERT INTO %1 (%2) VALUES (%3) RETURNING %4"_s.arg(
        quoted(table), names.join(u", "_s), holes.join(u", "_s), columnsOf(schema));
    const SqlResult result = m_db.exec(sql, params);
    const QJsonObject row = decodeRow(schema, result.rows.value(0));
    note(table, u"INSERT"_s, row, {});
    return row;
}

QList<QJsonObject> RowWriter::insertAll(const QString &table, const QList<QJsonObject> &rows)
{
    if (rows.isEmpty())
        return {};
    const TableSchema &schema = tableOf(table);
    const QStringList keys = rows.first().keys();
    QStringList names;
    QStringList holes;
    QList<const Column *> columns;
    for (const QString &key : keys) {
        const Column *column = schema.column(key);
        if (!column)
            throw SqlError(u"42703"_s, u"unknown column "_s + key);
        columns.append(column);
        names.append(quoted(column->name));
        holes.append(placeholder(*column, m_db.dialect()));
    }
    const QString tuple = u'(' + holes.join(u", "_s) + u')';
    QStringList tuples;
    QVariantList params;
    QStringList ids;
    for (const QJsonObject &row : rows) {
        if (row.keys() != keys || !row.value(u"id"_s).isString())
            throw SqlError(u"42601"_s, u"rows of one insert must name the same columns and their ids"_s);
        tuples.append(tuple);
        for (qsizetype i = 0; i < keys.size(); ++i)
            params.append(encodeJson(row.value(keys[i]), *columns[i], m_db.dialect()));
        ids.append(row.value(u"id"_s).toString());
    }
    const QString sql = u"INSERT INTO %1 (%2) VALUES %3 RETURNING %4"_s.arg(
        quoted(table), names.join(u", "_s), tuples.join(u", "_s), columnsOf(schema));
    // The engine may return the rows in any order.
    QHash<QString, QJsonObject> byId;
    for (const QVariantList &row : m_db.exec(sql, params).rows) {
        const QJsonObject written = decodeRow(schema, row);
        byId.insert(written.value(u"id"_s).toString(), written);
    }
    QList<QJsonObject> out;
    for (const QString &id : std::as_const(ids)) {
        out.append(byId.value(id));
        note(table, u"INSERT"_s, out.last(), {});
    }
    return out;
}

QJsonObject RowWriter::update(const QString &table, const QString &id, const QJsonObject &values)
{
    const TableSchema &schema = tableOf(table);
    const std::optional<QJsonObject> old = byId(table, id);
    QStringList sets;
    QVariantList params;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const Column *column = schema.column(it.key());
        if (!column)
            throw SqlError(u"42703"_s, u"unknown column "_s + it.key());
        sets.append(quoted(column->name) + u" = "_s + placeholder(*column, m_db.dialect()));
        params.append(encodeJson(it.value(), *column, m_db.dialect()));
    }
    params.append(id);
    const QString sql = u"UPDATE %1 SET %2 WHERE \"id\" = %3 RETURNING %4"_s.arg(
        quoted(table), sets.join(u", "_s), placeholder(*schema.column(u"id"_s), m_db.dialect()), columnsOf(schema));
    const SqlResult result = m_db.exec(sql, params);
    if (result.rows.isEmpty())
        return {};
    const QJsonObject row = decodeRow(schema, result.rows.first());
    note(table, u"UPDATE"_s, row, old.value_or(QJsonObject()));
    return row;
}

void RowWriter::remove(const QString &table, const QString &id)
{
    const TableSchema &schema = tableOf(table);
    const std::optional<QJsonObject> old = byId(table, id);
    m_db.exec(
        u"DELETE FROM %1 WHERE \"id\" = %2"_s.arg(quoted(table), placeholder(*schema.column(u"id"_s), m_db.dialect())),
        {id});
    note(table, u"DELETE"_s, {}, old.value_or(QJsonObject{{u"id"_s, id}}));
}

std::optional<QJsonObject> RowWriter::byId(const QString &table, const QString &id)
{
    const TableSchema &schema = tableOf(table);
    const QList<QJsonObject> rows
        = select(table, u"\"id\" = "_s + placeholder(*schema.column(u"id"_s), m_db.dialect()), {id});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

QHash<QString, QJsonObject> RowWriter::byIds(const QString &table, const QStringList &ids)
{
    const TableSchema &schema = tableOf(table);
    QVariantList values;
    for (const QString &id : ids)
        values.append(id);
    const SqlFragment in = valueIn(quoted(table) + u".\"id\""_s, *schema.column(u"id"_s), values, m_db.dialect());
    QHash<QString, QJsonObject> rows;
    for (const QJsonObject &row : select(table, in.sql, in.params))
        rows.insert(row.value(u"id"_s).toString(), row);
    return rows;
}

QList<QJsonObject> RowWriter::select(
    const QString &table, const QString &where, const QVariantList &params, const QString &orderBy)
{
    const TableSchema &schema = tableOf(table);
    QString sql = u"SELECT %1 FROM %2"_s.arg(columnsOf(schema), quoted(table));
    if (!where.isEmpty())
        sql += u" WHERE "_s + where;
    if (!orderBy.isEmpty())
        sql += u" ORDER BY "_s + orderBy;
    QList<QJsonObject> rows;
    for (const QVariantList &row : m_db.exec(sql, params).rows)
        rows.append(decodeRow(schema, row));
    return rows;
}

} // namespace orvenna::server
