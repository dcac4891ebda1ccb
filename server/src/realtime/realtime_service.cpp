#include "realtime/realtime_service.h"

#include "auth/caller.h"
#include "http/http_server.h"
#include "realtime/realtime_socket.h"

#include <QJsonArray>
#include <QUrlQuery>

namespace orvenna::server {

using namespace Qt::StringLiterals;

RealtimeService::RealtimeService(ServerContext &context, HttpServer &http, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_http(http)
{
    http.webSocketRoute(
        u"/realtime/v1/websocket"_s,
        [this](const HttpRequest &request) { return hasValidApiKey(request, m_context.settings.publishableKey); },
        HttpResponse::json(401, QJsonObject{{u"message"_s, u"Invalid API key"_s}}));
    connect(&http, &HttpServer::newWebSocketConnection, this, &RealtimeService::takeConnections);
    connect(&context.bus, &ChangeBus::changed, this, &RealtimeService::queue);
}

RealtimeService::~RealtimeService()
{
    // Sockets leave the accounting as they go, so they must go before it does (Qt
    // would delete them as children only after the members).
    qDeleteAll(findChildren<RealtimeSocket *>(Qt::FindDirectChildrenOnly));
}

void RealtimeService::takeConnections()
{
    while (m_http.hasPendingWebSocketConnections()) {
        std::unique_ptr<WebSocketConnection> webSocket = m_http.nextPendingWebSocketConnection();
        if (!webSocket)
            break;
        const QUrlQuery query(webSocket->requestUrl());
        const PhoenixVersion version = phoenixVersionFromQuery(query.queryItemValue(u"vsn"_s));
        auto *socket = new RealtimeSocket(m_context, m_users, std::move(webSocket), version, this);
        m_sockets.append(socket);
        connect(socket, &RealtimeSocket::closed, this, [this](RealtimeSocket *closed) {
            if (m_sockets.removeOne(closed))
                closed->deleteLater();
        });
    }
}

void RealtimeService::queue(const RowChange &change)
{
    if (m_sockets.isEmpty())
        return;
    if (m_queued.isEmpty())
        QMetaObject::invokeMethod(this, &RealtimeService::forwardQueued, Qt::QueuedConnection);
    m_queued.append(change);
}

void RealtimeService::forwardQueued()
{
    const QList<RowChange> changes = std::exchange(m_queued, {});
    for (const RowChange &change : changes)
        forward(change);
}

void RealtimeService::forward(const RowChange &change)
{
    if (m_sockets.isEmpty())
        return;
    const TableSchema *table = m_context.schema.table(change.table);
    QJsonArray columns;
    QJsonObject oldPrimaryKey;
    if (table) {
        for (const Column &column : table->columns)
            columns.append(QJsonObject{{u"name"_s, column.name}, {u"type"_s, columnTypeName(column.type)}});
        for (const QString &key : table->primaryKey)
            oldPrimaryKey.insert(key, change.oldRecord.value(key));
    }
    QJsonObject data{{u"schema"_s, u"public"_s}, {u"table"_s, change.table},
        {u"commit_timestamp"_s, change.commitTimestamp}, {u"type"_s, change.type}, {u"columns"_s, columns},
        {u"errors"_s, QJsonValue::Null}};
    if (change.type != u"DELETE"_s)
        data.insert(u"record"_s, change.record);

    ChangeDelivery delivery{
        .change = change, .data = data, .oldPrimaryKey = oldPrimaryKey, .readers = {}, .oldReaders = {}};
    // A socket may close while being written to; walk a copy.
    const QList<RealtimeSocket *> sockets = m_sockets;
    for (RealtimeSocket *socket : sockets)
        socket->deliver(delivery);
}

} // namespace orvenna::server
