#include "http/http_server.h"

#include "http/http_connection.h"
#include "http/web_socket_connection.h"

#include <QPointer>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <exception>

#include <sys/resource.h>
#include <unistd.h>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

// Descriptors kept back from connections for the database, outbound calls and mail.
constexpr int kReservedDescriptors = 128;
// A turned-away client gets this long to read its 503.
constexpr std::chrono::seconds kTurnAwayTime(2);

int cappedBelowDescriptorLimit(int configured)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return configured;
    return std::clamp(int(std::min<rlim_t>(limit.rlim_cur, 1 << 30)) - kReservedDescriptors, 1, configured);
}

// Runs one request to its end; detached, so it owns everything it uses.
QCoro::Task<> serve(QPointer<HttpConnection> connection, HttpHandler handler, HttpRequest request)
{
    const QByteArray method = request.method;
    const QString path = request.path;
    HttpResponse response;
    try {
        response = co_await handler(std::move(request));
    } catch (const std::exception &error) {
        qWarning("orvenna-server: %s %s failed: %s", method.constData(), qPrintable(path), error.what());
        response = plainError(500, u"Internal server error"_s);
    } catch (...) {
        qWarning("orvenna-server: %s %s failed", method.constData(), qPrintable(path));
        response = plainError(500, u"Internal server error"_s);
    }
    if (connection)
        connection->respond(response);
    letGo(response.body); // a connection gone meanwhile left it to this frame
}

QUrl requestUrl(const HttpRequest &request)
{
    QUrl url;
    url.setPath(request.path);
    QByteArray query;
    for (const auto &[key, value] : request.query)
        query += (query.isEmpty() ? "" : "&") + QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

} // namespace

QHostAddress addressKey(const QHostAddress &peer)
{
    bool isIPv4 = false;
    const quint32 ipv4 = peer.toIPv4Address(&isIPv4);
    if (isIPv4)
        return QHostAddress(ipv4);
    if (peer.protocol() != QAbstractSocket::IPv6Protocol)
        return peer;
    Q_IPV6ADDR network = peer.toIPv6Address();
    std::fill(std::begin(network.c) + 8, std::end(network.c), 0);
    return QHostAddress(network);
}

QString clientPlace(const QHostAddress &peer)
{
    return addressKey(peer).toString();
}

HttpServer::HttpServer(const HttpLimits &limits, QObject *parent)
    : QTcpServer(parent)
    , m_limits(limits)
    , m_connectionCap(cappedBelowDescriptorLimit(limits.maxConnections))
{
    // Qt's 50 pending connections overflow when a few hundred machines of many
    // restaurants open connections at once; the kernel then drops their handshakes,
    // which they retry only a second later. The kernel caps this at its own maximum.
    setListenBacklogSize(4096);
}

HttpServer::~HttpServer()
{
    qDeleteAll(m_pendingWebSockets);
}

void HttpServer::useTls(const QSslConfiguration &configuration)
{
    m_tls = configuration;
}

void HttpServer::route(const QString &prefix, HttpHandler handler)
{
    m_routes.append({prefix, std::move(handler)});
    std::sort(
        m_routes.begin(), m_routes.end(), [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
}

void HttpServer::webSocketRoute(
    const QString &path, std::function<bool(const HttpRequest &)> accept, HttpResponse refusal)
{
    m_webSocketPath = path;
    m_acceptWebSocket = std::move(accept);
    m_webSocketRefusal = std::move(refusal);
}

std::unique_ptr<WebSocketConnection> HttpServer::nextPendingWebSocketConnection()
{
    if (m_pendingWebSockets.isEmpty())
        return {};
    return std::unique_ptr<WebSocketConnection>(m_pendingWebSockets.takeFirst());
}

void HttpServer::incomingConnection(qintptr descriptor)
{
    QTcpSocket *socket = m_tls ? new QSslSocket : new QTcpSocket;
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(int(descriptor));
        delete socket;
        return;
    }
    const QHostAddress key = addressKey(socket->peerAddress());
    if (m_openConnections >= m_connectionCap
        || m_connectionsByAddress.value(key) >= m_limits.maxConnectionsPerAddress) {
        turnAway(socket);
        return;
    }
    // A reply's headers and body leave in separate writes; neither waits for the
    // other's acknowledgement.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Counted until the socket itself is gone, whether HTTP or a WebSocket holds it then.
    ++m_openConnections;
    ++m_connectionsByAddress[key];
    connect(socket, &QObject::destroyed, this, [this, key] {
        --m_openConnections;
        if (--m_connectionsByAddress[key] <= 0)
            m_connectionsByAddress.remove(key);
    });
    if (auto *tls = qobject_cast<QSslSocket *>(socket)) {
        tls->setSslConfiguration(*m_tls);
        tls->startServerEncryption();
    }
    new HttpConnection(
        socket, m_limits,
        [this](HttpConnection &connection, HttpRequest request) { onRequest(connection, std::move(request)); }, this);
}

void HttpServer::turnAway(QTcpSocket *socket)
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kTurnAwayTime, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    if (!m_tls)
        writeResponse(*socket, plainError(503, u"Too many connections"_s), false, true);
    socket->disconnectFromHost();
}

void HttpServer::onRequest(HttpConnection &connection, HttpRequest request)
{
    if (!m_webSocketPath.isEmpty() && request.path == m_webSocketPath
        && request.header("upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
        upgrade(connection, request);
        return;
    }
    for (const auto &[prefix, handler] : std::as_const(m_routes)) {
        if (request.path == prefix || request.path.startsWith(prefix + u'/')) {
            serve(&connection, handler, std::move(request));
            return;
        }
    }
    connection.respond(plainError(404, u"Not found"_s));
}

void HttpServer::upgrade(HttpConnection &connection, const HttpRequest &request)
{
    if (!m_acceptWebSocket(request)) {
        connection.respondAndClose(m_webSocketRefusal);
        return;
    }
    const std::variant<QByteArray, HttpResponse> handshake = acceptWebSocket(request);
    if (const auto *refusal = std::get_if<HttpResponse>(&handshake)) {
        connection.respondAndClose(*refusal);
        return;
    }
    const HttpConnection::Upgrade taken = connection.takeSocket();
    taken.socket->write(std::get<QByteArray>(handshake));
    auto *webSocket
        = new WebSocketConnection(taken.socket, taken.unread, requestUrl(request), m_limits.webSocketSilence);
    m_pendingWebSockets.append(webSocket);
    // A socket nobody took is not kept.
    connect(webSocket, &WebSocketConnection::disconnected, this, [this, webSocket] {
        if (m_pendingWebSockets.removeOne(webSocket))
            webSocket->deleteLater();
    });
    emit newWebSocketConnection();
}

} // namespace orvenna::server
