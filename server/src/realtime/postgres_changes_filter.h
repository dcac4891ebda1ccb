#pragma once

#include "store/schema_catalog.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <optional>

namespace orvenna::server {

// A row filter of a postgres_changes binding, "column=op.value" with op one of
// eq, neq, lt, lte, gt, gte, or "column=in.(a,b,…)". Values compare by the
// column's type; a null column value matches nothing, as in SQL.
// The operands are read once, when the filter is parsed, and a row's values once per
// change (RecordValues): matching costs one comparison or one look-up, whatever the
// length of an in-list or the number of bindings on the column.
class PostgresChangesFilter;

// A value brought to a form that orders as the column type does.
struct FilterOperand {
    enum class Kind { number, time, text } kind = Kind::text;
    double number = 0;
    qint64 msecs = 0;
    QString text;
    QString key; // equal values, and only they, have equal keys
};

// The values of one changed row as filters compare them, each read on first need and
// kept for every other binding on the same column.
class RecordValues {
public:
    explicit RecordValues(const QJsonObject &record)
        : m_record(record)
    {
    }

    const std::optional<FilterOperand> &of(const QString &column, ColumnType type);

private:
    const QJsonObject &m_record;
    // By column: a change is about one table, whose columns each have one type.
    QHash<QString, std::optional<FilterOperand>> m_read;
};

class PostgresChangesFilter {
public:
    // The platform's own limit on an in-list.
    static constexpr int maxInValues = 100;

    // None when the text is malformed, names a column the table lacks or lists more
    // than maxInValues values; `problem` then says which, when given.
    static std::optional<PostgresChangesFilter> parse(
        const QString &text, const TableSchema &table, QString *problem = nullptr);

    // `values` are those of a row of the table the filter was parsed for.
    bool matches(RecordValues &values) const;

private:
    enum class Op { eq, neq, lt, lte, gt, gte, in };

    QString m_column;
    ColumnType m_type = ColumnType::text;
    Op m_op = Op::eq;
    FilterOperand m_operand; // of every operator but in
    QSet<QString> m_inKeys; // of in: each value's equality key
};

} // namespace orvenna::server
