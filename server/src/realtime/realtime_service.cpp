#include "realtime/realtime_service.h"

#include "auth/caller.h"
#include "http/http_server.h"
#include "realtime/realtime_socket.h"

#include <QJsonArray>
#include <QUrlQuery>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

// A round is about this many units of work (a unit is a comparison, a message a few),
// a millisecond or two: forwarding takes a share of it, then sockets weigh changes in
// turns of their own.
constexpr int roundBudget = 4096;
constexpr int forwardBudget = 1024;
constexpr int turnBudget = 256;
// Building a change's message and looking up its readers, against one comparison.
constexpr int forwardCost = 8;
// Changes left by closed sockets let go of in a round.
constexpr int releaseBudget = 512;

} // namespace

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
            if (!m_sockets.removeOne(closed))
                return;
            std::deque<std::shared_ptr<ChangeDelivery>> left = closed->takeWaiting();
            if (!left.empty()) {
                m_released.insert(
                    m_released.end(), std::make_move_iterator(left.begin()), std::make_move_iterator(left.end()));
                m_rounds.post();
            }
            closed->deleteLater();
        });
    }
}

void RealtimeService::queue(const RowChange &change)
{
    if (m_sockets.isEmpty())
        return;
    if (m_queued.empty())
        QMetaObject::invokeMethod(this, &RealtimeService::forwardQueued, Qt::QueuedConnection);
    m_queued.push_back(change);
}

void RealtimeService::forwardQueued()
{
    // Once per write, not per change: the cost of the walk is one cached look-up a channel.
    const QList<RealtimeSocket *> sockets = m_sockets; // a socket may close as it is told
    for (RealtimeSocket *socket : sockets)
        socket->closeEndedChannels();
    m_rounds.runNow();
}

int RealtimeService::forwardSome(int budget)
{
    // Who may read a row is looked up again each round: a membership may end meanwhile.
    RowReadersLookup readers(m_context.db);
    int spent = 0;
    while (spent < budget && !m_queued.empty()) {
        const RowChange change = std::move(m_queued.front());
        m_queued.pop_front();
        spent += forward(change, readers);
    }
    return spent;
}

int RealtimeService::forward(const RowChange &change, RowReadersLookup &readers)
{
    if (m_users.isEmpty())
        return 1; // no channel of anyone signed in, who alone hear of changes
    const TableSchema *table = m_context.schema.table(change.table);
    QJsonArray columns;
    QJsonObject oldPrimaryKey;
    if (table) {
        columns = columnsOf(*table);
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
    return forwardCost + int(sockets.size());
}

const QJsonArray &RealtimeService::columnsOf(const TableSchema &table)
{
    auto found = m_columns.find(table.name);
    if (found == m_columns.end()) {
        QJsonArray columns;
        for (const Column &column : table.columns)
            columns.append(QJsonObject{{u"name"_s, column.name}, {u"type"_s, columnTypeName(column.type)}});
        found = m_columns.insert(table.name, columns);
    }
    return *found;
}

bool RealtimeService::takeTurns()
{
    int spent = forwardSome(forwardBudget);
    while (spent < roundBudget && !m_waiting.empty()) {
        const QPointer<RealtimeSocket> socket = m_waiting.front();
        m_waiting.pop_front();
        if (!socket)
            continue; // closed meanwhile
        spent += socket->deliverSome(turnBudget);
        if (socket && socket->hasWaiting())
            m_waiting.push_back(socket);
    }
    for (int released = 0; released < releaseBudget && !m_released.empty(); ++released)
        m_released.pop_front();
    return !m_queued.empty() || !m_waiting.empty() || !m_released.empty();
}

} // namespace orvenna::server
