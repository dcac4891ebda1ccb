#pragma once

#include "policy/table_policies.h"
#include "rest/query_parser.h"
#include "store/schema_catalog.h"

namespace orvenna::server {

// The column of the table, or a RestError 42703.
const Column &requireColumn(const TableSchema &table, const QString &name);

// The column the data API addresses a table's rows by: the first of its primary key.
const Column &primaryKeyColumn(const TableSchema &table);

// "alias"."col" <op> ? for each condition, groups as OR/AND of their members, joined
// by AND; "1 = 1" for none.
SqlFragment conditionsSql(
    const TableSchema &table, const QString &alias, const QList<Condition> &conditions, Dialect dialect);

// "ref IN (values)", the values (already encoded for the column) bound as one JSON
// array: the statement keeps its size whatever the list's length, where a mark per
// value costs SQLite time quadratic in the count (Qt names each "?") and runs into
// PostgreSQL's 65,535 parameters.
SqlFragment valueIn(const QString &ref, const Column &column, const QVariantList &values, Dialect dialect);

// ORDER BY terms (without the keywords); empty for none.
QString orderSql(const TableSchema &table, const QString &alias, const QList<OrderTerm> &order);

// SELECT of the rows of the table (aliased "t0") that meet `where`: their key as text,
// then the `also` expression when given. How a write finds the rows it reaches.
SqlFragment keysWhere(
    const TableSchema &table, const Column &key, const SqlFragment &where, Dialect dialect, const QString &also = {});

// Joins fragments with AND.
SqlFragment allOf(const QList<SqlFragment> &parts);

// One row to insert into a table, column by column, each value already encoded for
// its column (see encodeJson) and always bound.
class InsertBuilder {
public:
    InsertBuilder(const TableSchema &table, Dialect dialect);

    // Sets a column of the table; a column set again keeps its first place.
    void set(const Column &column, const QVariant &value);
    // Rows of one table are written together, so that a bulk write costs a few statements
    // rather than a few per row; `rows` must not be empty.
    // INSERT INTO "table" ("a", …) VALUES (?, …), (?, …) of the columns set, the rows in
    // their order, one statement per run of rows that set the same columns.
    static QList<SqlFragment> statements(const QList<InsertBuilder> &rows);
    // The rows as they would stand, every column of the table and the unset ones null, as
    // a subquery aliased "t0": what the row policies judge before anything is written.
    static SqlFragment asRows(const QList<InsertBuilder> &rows);

private:
    const TableSchema *m_table;
    Dialect m_dialect;
    QList<const Column *> m_columns;
    QVariantList m_values;
};

} // namespace orvenna::server
