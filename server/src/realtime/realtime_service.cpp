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
    // Once per write, not per change: the cost of the walk is one cached look-up a channel.
    const QList<RealtimeSocket *> sockets = m_sockets; // a socket may close as it is told
    for (RealtimeSocket *socket : sockets)
        socket->closeEndedChannels();
    RowReadersLookup readers(m_context.db);
    for (const RowChange &change : changes)
        forward(change, readers);
    // The first round at once: a light load is delivered before anything else is read.
    if (!m_turnsScheduled)
        takeTurns();
}

void RealtimeService::forward(const RowChange &change, RowReadersLookup &readers)
{
    if (m_users.isEmpty())
        return; // no channel of anyone signed in, who alone hear of changes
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

    auto delivery = std::make_shared<ChangeDelivery>(ChangeDelivery{.change = change,
        .data = data,
        .oldPrimaryKey = oldPrimaryKey,
        .readers = readers.of(change.table, change.type == u"DELETE"_s ? change.oldRecord : change.record),
        .oldReaders = change.type == u"UPDATE"_s ? readers.of(change.table, change.oldRecord) : RowReaders{}});
    QList<RealtimeSocket *> sockets;
    if (delivery->readers.everyone) {
        sockets = m_sockets;
    } else {
        QSet<RealtimeSocket *> seen;
        for (const QString &user : std::as_const(delivery->readers.users)) {
            for (RealtimeSocket *socket : m_users.socketsOf(user)) {
                if (!seen.contains(socket)) {
                    seen.insert(socket);
                    sockets.append(socket);
                }
            }
        }
    }
    for (RealtimeSocket *socket : std::as_const(sockets)) {
        if (socket->enqueue(delivery))
            m_waiting.emplace_back(socket);
    }
}

void RealtimeService::takeTurns()
{
    // A turn weighs at least one change and about this many units of work (a unit is a
    // comparison, a message a few); a round about this many, a millisecond or two.
    constexpr int turnBudget = 256;
    constexpr int roundBudget = 4096;
    m_turnsScheduled = false;
    int spent = 0;
    while (spent < roundBudget && !m_waiting.empty()) {
        const QPointer<RealtimeSocket> socket = m_waiting.front();
        m_waiting.pop_front();
        if (!socket)
            continue; // closed meanwhile
        spent += socket->deliverSome(turnBudget);
        if (socket && socket->hasWaiting())
            m_waiting.push_back(socket);
    }
    if (!m_waiting.empty()) {
        m_turnsScheduled = true;
        // Posted, so the requests and socket input that came meanwhile are taken first.
        QMetaObject::invokeMethod(this, &RealtimeService::takeTurns, Qt::QueuedConnection);
    }
}

} // namespace orvenna::server
