#include "rest/row_codec.h"

#include "rest/rest_errors.h"
#include "store/stored_values.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

QString quoted(const QString &name)
{
    return u'"' + name + u'"';
}

QString typeLabel(ColumnType type)
{
    return type == ColumnType::timestamp ? u"timestamp with time zone"_s : columnTypeName(type);
}

// Checked by hand: every key of every embedded level passes here.
bool isUuid(const QString &text)
{
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < 36; ++i) {
        const QChar c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

QVariant booleanValue(bool value, Dialect dialect)
{
    // SQLite keeps booleans as 0/1.
    return dialect == Dialect::sqlite ? QVariant(value ? 1 : 0) : QVariant(value);
}

} // namespace

QString canonicalTimestamp(const QString &text)
{
    static const QRegularExpression pattern(
        u"^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d+))?)?)?"
        "\\s*(Z|z|[+-]\\d{2}(?::?\\d{2})?)?$"_s);
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QString fraction = (m.captured(7) + u"000"_s).left(3);
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), fraction.toInt());
    if (!date.isValid() || !time.isValid())
        return {};
    int offsetSeconds = 0;
    const QString zone = m.captured(8);
    if (!zone.isEmpty() && zone.compare(u"z"_s, Qt::CaseInsensitive) != 0) {
        const QString digits = zone.mid(1).remove(u':');
        offsetSeconds = (digits.left(2).toInt() * 60 + digits.mid(2, 2).toInt()) * 60;
        if (zone.startsWith(u'-'))
            offsetSeconds = -offsetSeconds;
    }
    const QDateTime utc = QDateTime(date, time, QTimeZone::utc()).addSecs(-offsetSeconds);
    return storedTimestamp(utc);
}

QString jsonText(const QJsonValue &value)
{
    // Wrapped in an array so scalars serialise as well.
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
}

QString selectExpression(const QString &alias, const Column &column, Dialect dialect)
{
    const QString ref = alias + u'.' + quoted(column.name);
    switch (column.type) {
    case ColumnType::uuid:
    case ColumnType::json:
        return asText(dialect, ref);
    case ColumnType::timestamp:
        return asTimestamp(dialect, ref);
    default:
        return ref;
    }
}

QString placeholder(const Column &column, Dialect dialect)
{
    return castExpression(u"?"_s, column, dialect);
}

QString castExpression(const QString &expression, const Column &column, Dialect dialect)
{
    if (dialect == Dialect::sqlite)
        return expression;
    const auto cast = [&](const QString &type) { return u"CAST("_s + expression + u" AS "_s + type + u')'; };
    switch (column.type) {
    case ColumnType::uuid:
        return cast(u"uuid"_s);
    case ColumnType::timestamp:
        return cast(u"timestamptz"_s);
    case ColumnType::json:
        return cast(u"jsonb"_s);
    case ColumnType::integer:
        return cast(u"bigint"_s);
    case ColumnType::real:
        return cast(u"double precision"_s);
    case ColumnType::boolean:
        return cast(u"boolean"_s);
    case ColumnType::text:
        return cast(u"text"_s);
    }
    return expression;
}

QJsonValue decodeValue(const QVariant &value, const Column &column)
{
    if (value.isNull())
        return QJsonValue::Null;
    switch (column.type) {
    case ColumnType::integer:
        return QJsonValue(value.toLongLong());
    case ColumnType::real:
        return QJsonValue(value.toDouble());
    case ColumnType::boolean:
        if (value.typeId() == QMetaType::QString)
            return QJsonValue(value.toString() == u"t" || value.toString() == u"true" || value.toString() == u"1");
        return QJsonValue(value.toBool());
    case ColumnType::json: {
        // Wrapped in an array so scalars parse as well.
        const QJsonDocument doc = QJsonDocument::fromJson("[" + value.toString().toUtf8() + "]");
        return doc.isArray() ? doc.array().at(0) : QJsonValue(QJsonValue::Null);
    }
    default:
        return QJsonValue(value.toString());
    }
}

QVariant encodeText(const QString &text, const Column &column, Dialect dialect)
{
    switch (column.type) {
    case ColumnType::uuid:
        if (!isUuid(text))
            throwInvalidValue(typeLabel(column.type), text);
        return text.toLower();
    case ColumnType::integer: {
        bool ok = false;
        const qlonglong number = text.trimmed().toLongLong(&ok);
        if (!ok)
            throwInvalidValue(u"integer"_s, text);
        return number;
    }
    case ColumnType::real: {
        bool ok = false;
        const double number = text.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(number))
            throwInvalidValue(u"double precision"_s, text);
        return number;
    }
    case ColumnType::boolean: {
        const QString lower = text.trimmed().toLower();
        if (lower == u"true" || lower == u"t" || lower == u"1" || lower == u"yes" || lower == u"on")
            return booleanValue(true, dialect);
        if (lower == u"false" || lower == u"f" || lower == u"0" || lower == u"no" || lower == u"off")
            return booleanValue(false, dialect);
        throwInvalidValue(u"boolean"_s, text);
    }
    case ColumnType::timestamp: {
        const QString canonical = canonicalTimestamp(text);
        if (canonical.isNull())
            throwInvalidValue(typeLabel(column.type), text);
        return canonical;
    }
    case ColumnType::json:
    case ColumnType::text:
        return text;
    }
    return text;
}

QVariant encodeJson(const QJsonValue &value, const Column &column, Dialect dialect)
{
    if (value.isNull() || value.isUndefined())
        return QVariant();
    if (column.type == ColumnType::json)
        return jsonText(value);
    if (value.isString())
        return encodeText(value.toString(), column, dialect);
    switch (column.type) {
    case ColumnType::integer:
        if (value.isDouble() && std::trunc(value.toDouble()) == value.toDouble()
            && std::abs(value.toDouble()) < 9.007199254740992e15)
            return qlonglong(value.toDouble());
        break;
    case ColumnType::real:
        if (value.isDouble())
            return value.toDouble();
        break;
    case ColumnType::boolean:
        if (value.isBool())
            return booleanValue(value.toBool(), dialect);
        break;
    case ColumnType::text:
        if (value.isDouble() || value.isBool())
            return jsonText(value);
        break;
    default:
        break;
    }
    throwInvalidValue(typeLabel(column.type), jsonText(value));
}

} // namespace orvenna::server
