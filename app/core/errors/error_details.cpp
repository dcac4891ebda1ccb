#include "core/errors/error_details.h"

#include "core/errors/error_catalogue.h"
#include "core/json/record_reader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace orvenna {

namespace {

constexpr qsizetype kLongestPlainMessage = 300;

std::optional<QString> messageOf(const QJsonObject &object)
{
    const QJsonValue message = object.value(QLatin1StringView("message"));
    if (message.isUndefined() || message.isNull())
        return std::nullopt;
    return jsonValueText(message);
}

// QJsonDocument reads only objects and arrays; a body such as `42` or `"x"` is
// still JSON (just not an object) and so carries no message.
bool isJsonScalar(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument wrapped = QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + "]", &error);
    return error.error == QJsonParseError::NoError && wrapped.array().size() == 1;
}

} // namespace

ErrorDetails parseErrorDetails(const QJsonValue &body)
{
    QJsonValue decoded = body;
    if (body.isString()) {
        const QString text = body.toString().trimmed();
        if (text.isEmpty())
            return {};
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError) {
            if (isJsonScalar(text))
                return {};
            if (text.size() <= kLongestPlainMessage)
                return {std::nullopt, text};
            return {};
        }
        decoded = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    }
    if (!decoded.isObject())
        return {};
    const QJsonObject object = decoded.toObject();
    const QJsonValue error = object.value(QLatin1StringView("error"));
    if (error.isObject()) {
        const QJsonObject inner = error.toObject();
        return {validErrorCode(inner.value(QLatin1StringView("code"))), messageOf(inner)};
    }
    std::optional<QString> code = validErrorCode(object.value(QLatin1StringView("reason")));
    if (!code)
        code = validErrorCode(object.value(QLatin1StringView("code")));
    return {code, messageOf(object)};
}

} // namespace orvenna
