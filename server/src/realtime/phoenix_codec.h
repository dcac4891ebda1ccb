#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace orvenna::server {

// The two framings of Phoenix channel messages: 1.0.0 sends JSON objects, 2.0.0
// sends arrays [join_ref, ref, topic, event, payload].
enum class PhoenixVersion { v1, v2 };

// The `vsn` query parameter of the socket; anything but 2.x means 1.0.0.
PhoenixVersion phoenixVersionFromQuery(const QString &vsn);

struct PhoenixMessage {
    QJsonValue joinRef = QJsonValue::Null; // a string or null, echoed as sent
    QJsonValue ref = QJsonValue::Null;
    QString topic;
    QString event;
    QJsonObject payload;
};

// None when the frame is not a message of that framing.
std::optional<PhoenixMessage> decodePhoenix(const QString &frame, PhoenixVersion version);
QString encodePhoenix(const PhoenixMessage &message, PhoenixVersion version);

} // namespace orvenna::server
