#pragma once

#include "policy/table_policies.h"
#include "rest/query_parser.h"
#include "store/schema_catalog.h"

namespace orvenna::server {

// Identifiers reach SQL only after the schema knows them, and always double-quoted.
QString quoteIdentifier(const QString &name);

// The column of the table, or a RestError 42703.
const Column &requireColumn(const TableSchema &table, const QString &name);

// "alias"."col" <op> ? for each condition, joined by AND; "1 = 1" for none.
SqlFragment conditionsSql(
    const TableSchema &table, const QString &alias, const QList<Condition> &conditions, Dialect dialect);

// ORDER BY terms (without the keywords); empty for none.
QString orderSql(const TableSchema &table, const QString &alias, const QList<OrderTerm> &order);

// Joins fragments with AND.
SqlFragment allOf(const QList<SqlFragment> &parts);

} // namespace orvenna::server
