#include "realtime/postgres_changes_filter.h"

#include <QDateTime>
#include <QJsonDocument>

#include <compare>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

using Comparable = FilterOperand;

std::optional<Comparable> fromText(const QString &text, ColumnType type)
{
    Comparable value;
    switch (type) {
    case ColumnType::integer:
    case ColumnType::real: {
        bool ok = false;
        value.kind = Comparable::Kind::number;
        value.number = text.toDouble(&ok);
        if (!ok)
            return std::nullopt;
        return value;
    }
    case ColumnType::boolean:
        value.kind = Comparable::Kind::number;
        if (text == u"true"_s || text == u"t"_s)
            value.number = 1;
        else if (text == u"false"_s || text == u"f"_s)
            value.number = 0;
        else
            return std::nullopt;
        return value;
    case ColumnType::timestamp: {
        // Stored and sent timestamps differ in precision and zone notation, so compare instants.
        const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!time.isValid())
            return std::nullopt;
        value.kind = Comparable::Kind::time;
        value.msecs = time.toMSecsSinceEpoch();
        return value;
    }
    case ColumnType::uuid:
        value.text = text.toLower();
        return value;
    case ColumnType::text:
    case ColumnType::json:
        value.text = text;
        return value;
    }
    return std::nullopt;
}

std::optional<Comparable> fromJson(const QJsonValue &json, ColumnType type)
{
    switch (json.type()) {
    case QJsonValue::Bool:
        return fromText(json.toBool() ? u"true"_s : u"false"_s, type);
    case QJsonValue::Double:
        if (type == ColumnType::boolean) // SQLite keeps booleans as 0/1
            return fromText(json.toDouble() != 0 ? u"true"_s : u"false"_s, type);
        return fromText(QString::number(json.toDouble(), 'g', 17), type);
    case QJsonValue::String:
        return fromText(json.toString(), type);
    case QJsonValue::Array:
        return fromText(QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact)), type);
    case QJsonValue::Object:
        return fromText(QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact)), type);
    default:
        return std::nullopt;
    }
}

std::partial_ordering compare(const Comparable &a, const Comparable &b)
{
    switch (a.kind) {
    case Comparable::Kind::number:
        return a.number <=> b.number;
    case Comparable::Kind::time:
        return a.msecs <=> b.msecs;
    case Comparable::Kind::text:
        return a.text.compare(b.text) <=> 0;
    }
    return std::partial_ordering::unordered;
}

QString equalityKey(const Comparable &value)
{
    switch (value.kind) {
    case Comparable::Kind::number:
        return u'n' + QString::number(value.number == 0 ? 0.0 : value.number, 'g', 17);
    case Comparable::Kind::time:
        return u't' + QString::number(value.msecs);
    case Comparable::Kind::text:
        return u's' + value.text;
    }
    return {};
}

std::optional<Comparable> withKey(std::optional<Comparable> value)
{
    if (value)
        value->key = equalityKey(*value);
    return value;
}

QString unquoted(const QString &element)
{
    const QString trimmed = element.trimmed();
    if (trimmed.size() >= 2 && trimmed.startsWith(u'"') && trimmed.endsWith(u'"'))
        return trimmed.mid(1, trimmed.size() - 2);
    return trimmed;
}

} // namespace

std::optional<PostgresChangesFilter> PostgresChangesFilter::parse(
    const QString &text, const TableSchema &table, QString *problem)
{
    const qsizetype equals = text.indexOf(u'=');
    const qsizetype dot = text.indexOf(u'.', equals + 1);
    if (equals <= 0 || dot < 0)
        return std::nullopt;
    const Column *column = table.column(text.left(equals));
    if (!column)
        return std::nullopt;

    static const QList<QPair<QString, Op>> operators = {
        {u"eq"_s, Op::eq},
        {u"neq"_s, Op::neq},
        {u"lt"_s, Op::lt},
        {u"lte"_s, Op::lte},
        {u"gt"_s, Op::gt},
        {u"gte"_s, Op::gte},
        {u"in"_s, Op::in},
    };
    const QString opName = text.mid(equals + 1, dot - equals - 1);
    const auto op = std::find_if(operators.begin(), operators.end(), [&](const auto &o) { return o.first == opName; });
    if (op == operators.end())
        return std::nullopt;

    PostgresChangesFilter filter;
    filter.m_column = column->name;
    filter.m_type = column->type;
    filter.m_op = op->second;
    const QString operand = text.mid(dot + 1);
    if (filter.m_op != Op::in) {
        const std::optional<Comparable> value = fromText(operand, filter.m_type);
        if (!value)
            return std::nullopt;
        filter.m_operand = *value;
        return filter;
    }
    if (!operand.startsWith(u'(') || !operand.endsWith(u')'))
        return std::nullopt;
    const QStringView list = QStringView(operand).mid(1, operand.size() - 2);
    if (list.count(u',') >= maxInValues) {
        if (problem)
            *problem = u"at most %1 values in one in filter"_s.arg(maxInValues);
        return std::nullopt;
    }
    for (const QStringView element : list.split(u',')) {
        const std::optional<Comparable> value = fromText(unquoted(element.toString()), filter.m_type);
        if (!value)
            return std::nullopt;
        filter.m_inKeys.insert(equalityKey(*value));
    }
    return filter;
}

const std::optional<FilterOperand> &RecordValues::of(const QString &column, ColumnType type)
{
    auto known = m_read.find(column);
    if (known == m_read.end())
        known = m_read.insert(column, withKey(fromJson(m_record.value(column), type)));
    return *known;
}

bool PostgresChangesFilter::matches(RecordValues &values) const
{
    const std::optional<Comparable> &actual = values.of(m_column, m_type);
    if (!actual)
        return false;
    if (m_op == Op::in)
        return m_inKeys.contains(actual->key);
    const std::partial_ordering order = compare(*actual, m_operand);
    switch (m_op) {
    case Op::eq:
    case Op::in:
        return order == 0;
    case Op::neq:
        return order != 0;
    case Op::lt:
        return order < 0;
    case Op::lte:
        return order <= 0;
    case Op::gt:
        return order > 0;
    case Op::gte:
        return order >= 0;
    }
    return false;
}

} // namespace orvenna::server
