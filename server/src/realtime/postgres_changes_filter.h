#pragma once

#include "store/schema_catalog.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvenna::server {

// A row filter of a postgres_changes binding, "column=op.value" with op one of
// eq, neq, lt, lte, gt, gte, or "column=in.(a,b,…)". Values compare by the
// column's type; a null column value matches nothing, as in SQL.
class PostgresChangesFilter {
public:
    // None when the text is malformed or names a column the table lacks.
    static std::optional<PostgresChangesFilter> parse(const QString &text, const TableSchema &table);

    bool matches(const QJsonObject &record) const;

private:
    enum class Op { eq, neq, lt, lte, gt, gte, in };

    QString m_column;
    ColumnType m_type = ColumnType::text;
    Op m_op = Op::eq;
    QStringList m_values;
};

} // namespace orvenna::server
