#include "realtime/phoenix_codec.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

bool isRef(const QJsonValue &value)
{
    return value.isNull() || value.isUndefined() || value.isString();
}

QJsonValue normalisedRef(const QJsonValue &value)
{
    return value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
}

} // namespace

PhoenixVersion phoenixVersionFromQuery(const QString &vsn)
{
    return vsn.startsWith(u"2."_s) ? PhoenixVersion::v2 : PhoenixVersion::v1;
}

std::optional<PhoenixMessage> decodePhoenix(const QString &frame, PhoenixVersion version)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(frame.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;

    QJsonValue joinRef, ref, topic, event, payload;
    if (version == PhoenixVersion::v2) {
        if (!document.isArray() || document.array().size() != 5)
            return std::nullopt;
        const QJsonArray array = document.array();
        joinRef = array.at(0);
        ref = array.at(1);
        topic = array.at(2);
        event = array.at(3);
        payload = array.at(4);
    } else {
        if (!document.isObject())
            return std::nullopt;
        const QJsonObject object = document.object();
        joinRef = object.value(u"join_ref"_s);
        ref = object.value(u"ref"_s);
        topic = object.value(u"topic"_s);
        event = object.value(u"event"_s);
        payload = object.value(u"payload"_s);
    }
    if (!isRef(joinRef) || !isRef(ref) || !topic.isString() || !event.isString() || !payload.isObject())
        return std::nullopt;
    return PhoenixMessage{
        normalisedRef(joinRef), normalisedRef(ref), topic.toString(), event.toString(), payload.toObject()};
}

QString encodePhoenix(const PhoenixMessage &message, PhoenixVersion version)
{
    QJsonDocument document;
    if (version == PhoenixVersion::v2) {
        document.setArray(QJsonArray{message.joinRef, message.ref, message.topic, message.event, message.payload});
    } else {
        document.setObject(QJsonObject{{u"join_ref"_s, message.joinRef}, {u"ref"_s, message.ref},
            {u"topic"_s, message.topic}, {u"event"_s, message.event}, {u"payload"_s, message.payload}});
    }
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

} // namespace orvenna::server
