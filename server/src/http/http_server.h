#pragma once

#include "http/http_limits.h"
#include "http/http_message.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QSslConfiguration>
#include <QTcpServer>

#include <functional>
#include <memory>
#include <optional>

namespace orvenna::server {

class HttpConnection;
class WebSocketConnection;

// A handler gets its own copy of the request: it may wait for outside services, and
// the connection it came on may be gone when it answers (the answer is then dropped).
using HttpHandler = std::function<QCoro::Task<HttpResponse>(HttpRequest)>;

// The one HTTP port of the server (plain or TLS): accepts connections within the
// per-address and overall caps, routes each request by path prefix, and upgrades the
// WebSocket path, announcing each new socket with newWebSocketConnection(). A handler
// that throws answers the plain 500.
class HttpServer : public QTcpServer {
    Q_OBJECT

public:
    explicit HttpServer(const HttpLimits &limits, QObject *parent = nullptr);
    ~HttpServer() override;

    // Every connection accepted from now on speaks TLS with this certificate and key.
    void useTls(const QSslConfiguration &configuration);
    // The longest matching prefix wins.
    void route(const QString &prefix, HttpHandler handler);
    // `accept` sees the upgrade request; false answers it with `refusal` instead.
    void webSocketRoute(const QString &path, std::function<bool(const HttpRequest &)> accept, HttpResponse refusal);
    bool hasPendingWebSocketConnections() const { return !m_pendingWebSockets.isEmpty(); }
    // The caller owns the socket.
    std::unique_ptr<WebSocketConnection> nextPendingWebSocketConnection();

    // The overall cap actually applied: the setting, kept below the descriptor limit.
    int connectionCap() const { return m_connectionCap; }

signals:
    void newWebSocketConnection();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void onRequest(HttpConnection &connection, HttpRequest request);
    void upgrade(HttpConnection &connection, const HttpRequest &request);
    // Over a cap: a short 503 (on plain HTTP) and the connection closes.
    void turnAway(QTcpSocket *socket);

    HttpLimits m_limits;
    int m_connectionCap;
    std::optional<QSslConfiguration> m_tls;
    QList<QPair<QString, HttpHandler>> m_routes;
    QString m_webSocketPath;
    std::function<bool(const HttpRequest &)> m_acceptWebSocket;
    HttpResponse m_webSocketRefusal;
    QList<WebSocketConnection *> m_pendingWebSockets;
    int m_openConnections = 0;
    QHash<QHostAddress, int> m_connectionsByAddress; // by addressKey()
};

// What the per-address cap counts by: the address, or for IPv6 its /64 network, which
// a single client commonly holds whole.
QHostAddress addressKey(const QHostAddress &peer);
// The same as text: the key every per-client limit counts by.
QString clientPlace(const QHostAddress &peer);

} // namespace orvenna::server
