#pragma once

#include "server_process.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>
#include <QWebSocket>

#include <memory>
#include <optional>
#include <vector>

// One message as the server framed it.
struct PhoenixFrame {
    QString raw;
    QJsonValue joinRef;
    QJsonValue ref;
    QString topic;
    QString event;
    QJsonObject payload;
};

// A Phoenix channels client on the server's realtime socket, speaking the framing
// of `vsn` ("1.0.0" objects, "2.0.0" arrays) and decoding replies independently of
// the server's own codec.
class RealtimeClient {
public:
    RealtimeClient(const ServerProcess &server, const QString &vsn, const QString &apiKey);

    bool open();
    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void send(const QJsonValue &joinRef, const QJsonValue &ref, const QString &topic, const QString &event,
        const QJsonObject &payload);
    void sendRaw(const QString &frame) { m_socket.sendTextMessage(frame); }
    QWebSocket &socket() { return m_socket; }

    // The next message, waiting up to `timeoutMs`.
    std::optional<PhoenixFrame> next(int timeoutMs = 5000);
    // Sends a heartbeat and returns every message that came before its reply; none
    // when the reply never came. The server answers a heartbeat at once, and weighs a
    // write's changes right after answering the write, in turns only when they are many:
    // after a light write has answered, its changes come before the heartbeat's reply.
    std::optional<QList<PhoenixFrame>> drainUntilHeartbeat();
    // phx_join of "realtime:<channel>"; returns the reply.
    std::optional<PhoenixFrame> join(const QString &channel, const QJsonArray &postgresChanges,
        const QJsonValue &accessToken, const QString &ref = QStringLiteral("1"));

private:
    bool m_v2;
    QUrl m_url;
    QWebSocket m_socket;
    QList<PhoenixFrame> m_queue;
    int m_nextRef = 1000;
};

// Everything the server answers a WebSocket upgrade of the realtime path with: up to
// its closing the connection, or up to the switch of protocols.
QByteArray realtimeUpgradeAnswer(const ServerProcess &server, const QString &query);

// Two sockets of the token's user holding every binding the caps leave one user, each
// with the longest in-list, all matching the rows of `restaurant`'s tables; none when
// a join was refused.
std::vector<std::unique_ptr<RealtimeClient>> heavySubscriber(
    const ServerProcess &server, const QByteArray &token, const QString &restaurant);
