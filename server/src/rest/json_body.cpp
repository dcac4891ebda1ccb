#include "rest/json_body.h"

#include <QChar>
#include <QJsonParseError>

namespace orvenna::server {

namespace {

// The code unit of the "\uXXXX" escape at `at`, or -1 when none starts there.
int escapedUnit(QByteArrayView json, qsizetype at)
{
    if (at + 6 > json.size() || json[at] != '\\' || json[at + 1] != 'u')
        return -1;
    bool ok = false;
    const int unit = json.sliced(at + 2, 4).toInt(&ok, 16);
    return ok ? unit : -1;
}

// Run on JSON the parser accepted, where backslashes occur only as escapes inside
// strings: each escape is skipped whole, so the text "\\u…" is not misread as one.
bool hasLoneSurrogate(QByteArrayView json)
{
    for (qsizetype i = 0; i < json.size(); ++i) {
        if (json[i] != '\\')
            continue;
        const int unit = escapedUnit(json, i);
        if (unit < 0) {
            ++i; // a one-character escape
        } else if (QChar::isHighSurrogate(char32_t(unit))) {
            const int next = escapedUnit(json, i + 6);
            if (next < 0 || !QChar::isLowSurrogate(char32_t(next)))
                return true;
            i += 11;
        } else if (QChar::isLowSurrogate(char32_t(unit))) {
            return true;
        } else {
            i += 5;
        }
    }
    return false;
}

} // namespace

std::optional<QJsonDocument> readJsonBody(const QByteArray &body)
{
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || hasLoneSurrogate(body))
        return std::nullopt;
    return document;
}

} // namespace orvenna::server
