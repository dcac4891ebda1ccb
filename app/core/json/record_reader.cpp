#include "core/json/record_reader.h"

#include "core/json/record_format_error.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace orvenna {

namespace {

const QString kMissing = QStringLiteral("mancante");

QString typeProblem(const char *expected)
{
    return QStringLiteral("non è %1").arg(QString::fromUtf8(expected));
}

} // namespace

int truncatedInt(double value)
{
    const double whole = std::trunc(value);
    if (whole >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (whole <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(whole);
}

QString jsonValueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        if (std::trunc(number) == number && std::abs(number) < 1e15)
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', 17);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("null");
}

QDateTime parseIsoDateTime(const QString &text)
{
    // The backend sends microseconds ("…:05.123456+00:00"); Qt reads at most
    // milliseconds, so longer fractions are cut to three digits first.
    static const QRegularExpression longFraction(QStringLiteral("(\\.\\d{3})\\d+"));
    QString normalised = text.trimmed();
    normalised.replace(longFraction, QStringLiteral("\\1"));
    if (normalised.size() > 10 && normalised.at(10) == QLatin1Char(' '))
        normalised[10] = QLatin1Char('T');
    QDateTime parsed = QDateTime::fromString(normalised, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return {};
    return parsed.toLocalTime();
}

RecordReader::RecordReader(const QJsonObject &row, const char *record)
    : RecordReader(row, QString::fromUtf8(record), false)
{
}

RecordReader::RecordReader(const QJsonObject &row, QString record, bool forgiving)
    : m_row(row)
    , m_record(std::move(record))
    , m_forgiving(forgiving)
{
}

RecordReader RecordReader::embedded(QLatin1StringView key) const
{
    return RecordReader(object(key), m_record + u'.' + key, m_forgiving);
}

RecordReader RecordReader::forgiving() const
{
    return RecordReader(m_row, m_record, true);
}

void RecordReader::mistyped(QLatin1StringView key, const QString &problem) const
{
    if (!m_forgiving)
        fail(key, problem);
    qWarning(
        "%s.%s %s: vale il valore predefinito", qPrintable(m_record), qPrintable(QString(key)), qPrintable(problem));
}

void RecordReader::fail(QLatin1StringView key, const QString &problem) const
{
    throw RecordFormatError(m_record, QString(key), problem);
}

QJsonValue RecordReader::present(QLatin1StringView key) const
{
    const QJsonValue value = m_row.value(key);
    return value.isNull() ? QJsonValue(QJsonValue::Undefined) : value;
}

QString RecordReader::requiredText(QLatin1StringView key) const
{
    const QJsonValue value = present(key);
    if (value.isUndefined())
        fail(key, kMissing);
    if (!value.isString())
        fail(key, typeProblem("un testo"));
    return value.toString();
}

int RecordReader::requiredInt(QLatin1StringView key) const
{
    const std::optional<int> value = optionalInt(key);
    if (!value)
        fail(key, kMissing);
    return *value;
}

QDateTime RecordReader::requiredDateTime(QLatin1StringView key) const
{
    const std::optional<QDateTime> value = optionalDateTime(key);
    if (!value)
        fail(key, kMissing);
    return *value;
}

QString RecordReader::text(QLatin1StringView key, const QString &fallback) const
{
    return optionalText(key).value_or(fallback);
}

int RecordReader::integer(QLatin1StringView key, int fallback) const
{
    return optionalInt(key).value_or(fallback);
}

double RecordReader::real(QLatin1StringView key, double fallback) const
{
    return optionalReal(key).value_or(fallback);
}

bool RecordReader::boolean(QLatin1StringView key, bool fallback) const
{
    return optionalBool(key).value_or(fallback);
}

QJsonObject RecordReader::object(QLatin1StringView key) const
{
    return optionalObject(key).value_or(QJsonObject());
}

QJsonArray RecordReader::array(QLatin1StringView key) const
{
    const QJsonValue value = present(key);
    if (value.isUndefined())
        return {};
    if (!value.isArray()) {
        mistyped(key, typeProblem("una lista"));
        return {};
    }
    return value.toArray();
}

std::optional<QString> RecordReader::optionalText(QLatin1StringView key) const
{
    const QJsonValue value = present(key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isString()) {
        mistyped(key, typeProblem("un testo"));
        return std::nullopt;
    }
    return value.toString();
}

std::optional<int> RecordReader::optionalInt(QLatin1StringView key) const
{
    const std::optional<double> value = optionalReal(key);
    if (!value)
        return std::nullopt;
    return truncatedInt(*value);
}

std::optional<double> RecordReader::optionalReal(QLatin1StringView key) const
{
    const QJsonValue value = present(key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isDouble()) {
        mistyped(key, typeProblem("un numero"));
        return std::nullopt;
    }
    return value.toDouble();
}

std::optional<bool> RecordReader::optionalBool(QLatin1StringView key) const
{
    const QJsonValue value = present(key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isBool()) {
        mistyped(key, typeProblem("un valore vero/falso"));
        return std::nullopt;
    }
    return value.toBool();
}

std::optional<QDateTime> RecordReader::optionalDateTime(QLatin1StringView key) const
{
    const std::optional<QString> value = optionalText(key);
    if (!value)
        return std::nullopt;
    const QDateTime parsed = parseIsoDateTime(*value);
    if (!parsed.isValid()) {
        mistyped(key, typeProblem("una data ISO-8601"));
        return std::nullopt;
    }
    return parsed;
}

std::optional<QJsonObject> RecordReader::optionalObject(QLatin1StringView key) const
{
    const QJsonValue value = present(key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isObject()) {
        mistyped(key, typeProblem("un oggetto"));
        return std::nullopt;
    }
    return value.toObject();
}

QStringList RecordReader::textList(QLatin1StringView key) const
{
    const QJsonArray list = array(key);
    QStringList out;
    out.reserve(list.size());
    for (const QJsonValue &element : list)
        out.append(jsonValueText(element));
    return out;
}

} // namespace orvenna
