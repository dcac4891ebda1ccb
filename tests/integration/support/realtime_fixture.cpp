#include "realtime_fixture.h"

#include "auth/jwt.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;

RealtimeClient::RealtimeClient(const ServerProcess &server, const QString &vsn, const QString &apiKey)
    : m_v2(vsn.startsWith(u"2."_s))
{
    m_url = QUrl(u"ws://127.0.0.1:%1/realtime/v1/websocket?apikey=%2&vsn=%3"_s.arg(server.port())
                     .arg(QString::fromLatin1(QUrl::toPercentEncoding(apiKey)), vsn));
    QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
        PhoenixFrame frame{.raw = text};
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        if (m_v2) {
            const QJsonArray array = document.array();
            frame.joinRef = array.at(0);
            frame.ref = array.at(1);
            frame.topic = array.at(2).toString();
            frame.event = array.at(3).toString();
            frame.payload = array.at(4).toObject();
        } else {
            const QJsonObject object = document.object();
            frame.joinRef = object.value(u"join_ref"_s);
            frame.ref = object.value(u"ref"_s);
            frame.topic = object.value(u"topic"_s).toString();
            frame.event = object.value(u"event"_s).toString();
            frame.payload = object.value(u"payload"_s).toObject();
        }
        m_queue.append(frame);
    });
}

bool RealtimeClient::open()
{
    QSignalSpy connected(&m_socket, &QWebSocket::connected);
    m_socket.open(m_url);
    return connected.wait(5000);
}

void RealtimeClient::send(const QJsonValue &joinRef, const QJsonValue &ref, const QString &topic, const QString &event,
    const QJsonObject &payload)
{
    const QJsonDocument document = m_v2 ? QJsonDocument(QJsonArray{joinRef, ref, topic, event, payload})
                                        : QJsonDocument(QJsonObject{{u"join_ref"_s, joinRef}, {u"ref"_s, ref},
                                            {u"topic"_s, topic}, {u"event"_s, event}, {u"payload"_s, payload}});
    m_socket.sendTextMessage(QString::fromUtf8(document.toJson(QJsonDocument::Compact)));
}

std::optional<PhoenixFrame> RealtimeClient::next(int timeoutMs)
{
    if (m_queue.isEmpty() && !QTest::qWaitFor([this] { return !m_queue.isEmpty() || !isConnected(); }, timeoutMs))
        return std::nullopt;
    if (m_queue.isEmpty())
        return std::nullopt;
    return m_queue.takeFirst();
}

std::optional<QList<PhoenixFrame>> RealtimeClient::drainUntilHeartbeat()
{
    const QString ref = QString::number(m_nextRef++);
    send(QJsonValue::Null, ref, u"phoenix"_s, u"heartbeat"_s, {});
    QList<PhoenixFrame> before;
    while (const std::optional<PhoenixFrame> frame = next()) {
        if (frame->topic == u"phoenix"_s && frame->event == u"phx_reply"_s && frame->ref == QJsonValue(ref))
            return before;
        before.append(*frame);
    }
    return std::nullopt;
}

std::optional<PhoenixFrame> RealtimeClient::join(
    const QString &channel, const QJsonArray &postgresChanges, const QJsonValue &accessToken, const QString &ref)
{
    QJsonObject payload{{u"config"_s,
        QJsonObject{{u"broadcast"_s, QJsonObject{{u"ack"_s, false}, {u"self"_s, false}}},
            {u"presence"_s, QJsonObject{{u"key"_s, u""_s}, {u"enabled"_s, false}}},
            {u"postgres_changes"_s, postgresChanges}, {u"private"_s, false}}}};
    if (!accessToken.isUndefined())
        payload.insert(u"access_token"_s, accessToken);
    send(ref, ref, u"realtime:"_s + channel, u"phx_join"_s, payload);
    return next();
}

QByteArray realtimeUpgradeAnswer(const ServerProcess &server, const QString &query)
{
    QTcpSocket socket;
    socket.connectToHost(u"127.0.0.1"_s, server.port());
    if (!socket.waitForConnected(5000))
        return {};
    socket.write("GET /realtime/v1/websocket?" + query.toUtf8()
        + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
          "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
    // A refusal must end the connection: read until the server closes it, or until it
    // has switched protocols.
    QByteArray received;
    while (!received.startsWith("HTTP/1.1 101") && socket.state() == QAbstractSocket::ConnectedState
        && socket.waitForReadyRead(5000))
        received += socket.readAll();
    received += socket.readAll();
    return received;
}

std::vector<std::unique_ptr<RealtimeClient>> heavySubscriber(
    const ServerProcess &server, const QByteArray &token, const QString &restaurant)
{
    QStringList ids{restaurant};
    for (int i = 1; i < 100; ++i)
        ids.append(newId());
    const QJsonObject binding{{u"event"_s, u"*"_s}, {u"schema"_s, u"public"_s}, {u"table"_s, u"tables"_s},
        {u"filter"_s, u"restaurant_id=in.("_s + ids.join(u',') + u')'}};
    QJsonArray sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.append(binding);
    std::vector<std::unique_ptr<RealtimeClient>> sockets;
    for (int socket = 0; socket < 2; ++socket) {
        auto client = std::make_unique<RealtimeClient>(server, u"2.0.0"_s, server.publishableKey());
        if (!client->open())
            return {};
        for (int channel = 0; channel < 4; ++channel) {
            const std::optional<PhoenixFrame> reply
                = client->join(u"c%1"_s.arg(channel), sixteen, QString::fromUtf8(token), QString::number(channel + 1));
            const std::optional<PhoenixFrame> subscribed = client->next();
            const bool ok = reply && reply->payload.value(u"status"_s).toString() == u"ok"_s;
            if (!ok || !subscribed || subscribed->event != u"system"_s)
                return {};
        }
        sockets.push_back(std::move(client));
    }
    return sockets;
}
