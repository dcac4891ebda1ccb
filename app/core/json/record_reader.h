#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvenna {

// Reads the fields of one backend row (a JSON object) into record fields with the
// common rules: a required field that is missing or mistyped throws RecordFormatError;
// an optional field that is missing or null takes its default, and one of the wrong
// type throws as well. Numbers read into integers are truncated toward zero (and
// clamped to the int range, so no JSON number can overflow).
class RecordReader {
public:
    RecordReader(const QJsonObject &row, const char *record);

    // A reader over the object embedded under `key`; empty when it is missing or null.
    RecordReader embedded(QLatin1StringView key) const;
    // The same row read forgivingly: an optional field of the wrong type takes its
    // default and is logged (qWarning) instead of failing the record. For records whose
    // bad optional value is not worth a screen (settings someone stored by hand).
    // Required fields still throw.
    RecordReader forgiving() const;

    QString requiredText(QLatin1StringView key) const;
    int requiredInt(QLatin1StringView key) const;
    QDateTime requiredDateTime(QLatin1StringView key) const;

    QString text(QLatin1StringView key, const QString &fallback = {}) const;
    int integer(QLatin1StringView key, int fallback) const;
    double real(QLatin1StringView key, double fallback) const;
    bool boolean(QLatin1StringView key, bool fallback) const;
    QJsonObject object(QLatin1StringView key) const;
    QJsonArray array(QLatin1StringView key) const;

    std::optional<QString> optionalText(QLatin1StringView key) const;
    std::optional<int> optionalInt(QLatin1StringView key) const;
    std::optional<double> optionalReal(QLatin1StringView key) const;
    std::optional<bool> optionalBool(QLatin1StringView key) const;
    std::optional<QDateTime> optionalDateTime(QLatin1StringView key) const;
    std::optional<QJsonObject> optionalObject(QLatin1StringView key) const;

    // Every element of an optional list in its text form (strings as they are).
    QStringList textList(QLatin1StringView key) const;

    // Each element of an optional list of objects read with `read`, in order.
    template <typename Record, typename Read> QList<Record> records(QLatin1StringView key, Read read) const
    {
        const QJsonArray list = array(key);
        QList<Record> out;
        out.reserve(list.size());
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (!list.at(i).isObject())
                fail(key, QStringLiteral("contiene un elemento che non è un oggetto"));
            out.append(read(list.at(i).toObject()));
        }
        return out;
    }

    [[noreturn]] void fail(QLatin1StringView key, const QString &problem) const;

private:
    RecordReader(const QJsonObject &row, QString record, bool forgiving);
    QJsonValue present(QLatin1StringView key) const;
    // Throws, or when forgiving logs the problem so that the caller takes the default.
    void mistyped(QLatin1StringView key, const QString &problem) const;

    QJsonObject m_row;
    QString m_record;
    bool m_forgiving = false;
};

int truncatedInt(double value);
QString jsonValueText(const QJsonValue &value);
QDateTime parseIsoDateTime(const QString &text);

} // namespace orvenna
