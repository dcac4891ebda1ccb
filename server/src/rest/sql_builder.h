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

} // namespace orvenna::server
