#include "rest/sql_builder.h"

#include "rest/json_text.h"
#include "rest/rest_errors.h"
#include "rest/row_codec.h"
#include "store/stored_values.h"

#include <QLocale>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

// "*" in the platform's like patterns is the SQL wildcard "%".
QString likePattern(const QString &value)
{
    QString pattern = value;
    return pattern.replace(u'*', u'%');
}

SqlFragment conditionSql(const TableSchema &table, const QString &alias, const Condition &condition, Dialect dialect);

SqlFragment groupSql(const TableSchema &table, const QString &alias, const Condition &group, Dialect dialect)
{
    SqlFragment out;
    QStringList terms;
    for (const Condition &child : group.children) {
        const SqlFragment term = conditionSql(table, alias, child, dialect);
        terms.append(u"("_s + term.sql + u')');
        out.params += term.params;
    }
    out.sql = terms.join(group.op == u"or" ? u" OR "_s : u" AND "_s);
    return out;
}

SqlFragment conditionSql(const TableSchema &table, const QString &alias, const Condition &condition, Dialect dialect)
{
    if (!condition.children.isEmpty()) {
        SqlFragment out = groupSql(table, alias, condition, dialect);
        if (condition.negated)
            out.sql = u"NOT ("_s + out.sql + u')';
        return out;
    }
    const Column &column = requireColumn(table, condition.column);
    const QString ref = alias + u'.' + quoteIdentifier(column.name);
    SqlFragment out;
    if (condition.op == u"is") {
        if (condition.value == u"null" || condition.value == u"unknown")
            out.sql = ref + u" IS NULL"_s;
        else if (column.type != ColumnType::boolean)
            throwInvalidValue(u"boolean"_s, table.name + u'.' + column.name);
        else if (dialect == Dialect::sqlite)
            out.sql = ref + (condition.value == u"true" ? u" = 1"_s : u" = 0"_s);
        else
            out.sql = ref + (condition.value == u"true" ? u" IS TRUE"_s : u" IS FALSE"_s);
    } else if (condition.op == u"in") {
        QVariantList values;
        values.reserve(condition.values.size());
        for (const QString &value : condition.values)
            values.append(encodeText(value, column, dialect));
        out = valueIn(ref, column, values, dialect);
    } else if (condition.op == u"like" || condition.op == u"ilike") {
        const QString text = asText(dialect, ref);
        if (dialect == Dialect::postgres)
            out.sql = text + (condition.op == u"like" ? u" LIKE ?"_s : u" ILIKE ?"_s);
        else if (condition.op == u"like")
            // SQLite's LIKE ignores ASCII case; GLOB does not, so both must hold.
            out.sql = u"("_s + text + u" LIKE ? AND "_s + text + u" GLOB ?)"_s;
        else
            out.sql = text + u" LIKE ?"_s;
        out.params.append(likePattern(condition.value));
        if (dialect == Dialect::sqlite && condition.op == u"like") {
            QString glob;
            for (const QChar c : condition.value) {
                if (c == u'*')
                    glob += u'*';
                else if (c == u'%')
                    glob += u'*';
                else if (c == u'_')
                    glob += u'?';
                else if (c == u'?' || c == u'[' || c == u']')
                    glob += u'[' + QString(c) + u']';
                else
                    glob += c;
            }
            out.params.append(glob);
        }
    } else {
        static const QHash<QString, QString> operators{{u"eq"_s, u"="_s}, {u"neq"_s, u"<>"_s}, {u"gt"_s, u">"_s},
            {u"gte"_s, u">="_s}, {u"lt"_s, u"<"_s}, {u"lte"_s, u"<="_s}};
        out.sql = ref + u' ' + operators.value(condition.op) + u' ' + placeholder(column, dialect);
        out.params.append(encodeText(condition.value, column, dialect));
    }
    if (condition.negated)
        out.sql = u"NOT ("_s + out.sql + u')';
    return out;
}

} // namespace

const Column &requireColumn(const TableSchema &table, const QString &name)
{
    const Column *column = table.column(name);
    if (!column)
        throwUnknownColumn(table.name, name);
    return *column;
}

const Column &primaryKeyColumn(const TableSchema &table)
{
    return requireColumn(table, table.primaryKey.value(0, u"id"_s));
}

SqlFragment conditionsSql(
    const TableSchema &table, const QString &alias, const QList<Condition> &conditions, Dialect dialect)
{
    QList<SqlFragment> parts;
    for (const Condition &condition : conditions)
        parts.append(conditionSql(table, alias, condition, dialect));
    return allOf(parts);
}

QString orderSql(const TableSchema &table, const QString &alias, const QList<OrderTerm> &order)
{
    QStringList terms;
    for (const OrderTerm &term : order) {
        const Column &column = requireColumn(table, term.column);
        terms.append(alias + u'.' + quoteIdentifier(column.name) + (term.descending ? u" DESC"_s : u" ASC"_s)
            + (term.nullsFirst ? u" NULLS FIRST"_s : u" NULLS LAST"_s));
    }
    return terms.join(u", "_s);
}

SqlFragment valueIn(const QString &ref, const Column &column, const QVariantList &values, Dialect dialect)
{
    if (values.isEmpty())
        return {u"1 = 0"_s, {}};
    // Written by hand: a key list can be long, and this runs for every embedded level.
    QByteArray array = "[";
    for (const QVariant &value : values) {
        if (array.size() > 1)
            array.append(',');
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
            array.append(QByteArray::number(value.toLongLong()));
            break;
        case QMetaType::Double:
            array.append(QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest));
            break;
        case QMetaType::Bool:
            array.append(value.toBool() ? "true" : "false");
            break;
        default:
            appendJsonString(array, value.toString().toUtf8());
            break;
        }
    }
    array.append(']');
    const QString list = QString::fromUtf8(array);
    if (dialect == Dialect::sqlite)
        return {ref + u" IN (SELECT \"value\" FROM json_each(?))"_s, {list}};
    return {ref + u" IN (SELECT "_s + castExpression(u"\"value\""_s, column, dialect)
            + u" FROM jsonb_array_elements_text(CAST(? AS jsonb)))"_s,
        {list}};
}

SqlFragment keysWhere(
    const TableSchema &table, const Column &key, const SqlFragment &where, Dialect dialect, const QString &also)
{
    return {u"SELECT "_s + selectExpression(u"\"t0\""_s, key, dialect) + (also.isEmpty() ? QString() : u", "_s + also)
            + u" FROM "_s + quoteIdentifier(table.name) + u" AS \"t0\" WHERE "_s + where.sql,
        where.params};
}

SqlFragment allOf(const QList<SqlFragment> &parts)
{
    SqlFragment out;
    QStringList sql;
    for (const SqlFragment &part : parts) {
        if (part.sql.isEmpty())
            continue;
        sql.append(u"("_s + part.sql + u')');
        out.params += part.params;
    }
    out.sql = sql.isEmpty() ? u"1 = 1"_s : sql.join(u" AND "_s);
    return out;
}

InsertBuilder::InsertBuilder(const TableSchema &table, Dialect dialect)
    : m_table(&table)
    , m_dialect(dialect)
{
}

void InsertBuilder::set(const Column &column, const QVariant &value)
{
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i]->name == column.name) {
            m_values[i] = value;
            return;
        }
    }
    m_columns.append(&column);
    m_values.append(value);
}

QList<SqlFragment> InsertBuilder::statements(const QList<InsertBuilder> &rows)
{
    QList<SqlFragment> out;
    QList<const Column *> runColumns;
    QString marks;
    for (const InsertBuilder &row : rows) {
        if (out.isEmpty() || row.m_columns != runColumns) {
            runColumns = row.m_columns;
            QStringList names;
            QStringList each;
            for (const Column *column : runColumns) {
                names.append(quoteIdentifier(column->name));
                each.append(placeholder(*column, row.m_dialect));
            }
            marks = u'(' + each.join(u", "_s) + u')';
            out.append({u"INSERT INTO "_s + quoteIdentifier(row.m_table->name) + u" ("_s + names.join(u", "_s)
                    + u") VALUES "_s + marks,
                {}});
        } else {
            out.last().sql += u", "_s + marks;
        }
        out.last().params += row.m_values;
    }
    return out;
}

SqlFragment InsertBuilder::asRows(const QList<InsertBuilder> &rows)
{
    const InsertBuilder &first = rows.first();
    QStringList derived;
    for (const Column &column : first.m_table->columns)
        derived.append(placeholder(column, first.m_dialect) + u" AS "_s + quoteIdentifier(column.name));
    const QString select = u"SELECT "_s + derived.join(u", "_s);
    SqlFragment out;
    QStringList selects;
    for (const InsertBuilder &row : rows) {
        selects.append(select);
        for (const Column &column : row.m_table->columns) {
            QVariant value;
            for (qsizetype i = 0; i < row.m_columns.size(); ++i) {
                if (row.m_columns[i]->name == column.name)
                    value = row.m_values[i];
            }
            out.params.append(value);
        }
    }
    out.sql = u"("_s + selects.join(u" UNION ALL "_s) + u") AS \"t0\""_s;
    return out;
}

} // namespace orvenna::server
