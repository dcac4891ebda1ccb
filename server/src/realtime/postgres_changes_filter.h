#pragma once

#include "store/schema_catalog.h"

#include <QJsonObject>
#include <QSet>
#include <QString>

#include <optional>

namespace orvenna::server {

// A row filter of a postgres_changes binding, "column=op.value" with op one of
// eq, neq, lt, lte, gt, gte, or "column=in.(a,b,…)". Values compare by the
// column's type; a null column value matches nothing, as in SQL.
// The operands are read once, when the filter is parsed: matching a change costs
// one reading of the row's value and one comparison or one look-up, whatever the
// length of an in-list.
class PostgresChangesFilter {
public:
    // The platform's own limit on an in-list.
    static constexpr int maxInValues = 100;

    // A value brought to a form that orders as the column type does.
    struct Operand {
        enum class Kind { number, time, text } kind = Kind::text;
        double number = 0;
        qint64 msecs = 0;
        QString text;
    };

    // None when the text is malformed, names a column the table lacks or lists more
    // than maxInValues values; `problem` then says which, when given.
    static std::optional<PostgresChangesFilter> parse(
        const QString &text, const TableSchema &table, QString *problem = nullptr);

    bool matches(const QJsonObject &record) const;

private:
    enum class Op { eq, neq, lt, lte, gt, gte, in };

    QString m_column;
    ColumnType m_type = ColumnType::text;
    Op m_op = Op::eq;
    Operand m_operand; // of every operator but in
    QSet<QString> m_inKeys; // of in: each value's equality key
};

} // namespace orvenna::server
