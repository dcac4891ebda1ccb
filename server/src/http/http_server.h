#pragma once

#include "http/http_message.h"

#include <QAbstractHttpServer>

#include <functional>

namespace orvenna::server {

using HttpHandler = std::function<HttpResponse(const HttpRequest &)>;

// The one HTTP port of the server: routes by path prefix, refuses oversized bodies
// (413) and hands WebSocket upgrades of one path to Qt, which then announces them
// with newWebSocketConnection().
class HttpServer : public QAbstractHttpServer {
    Q_OBJECT

public:
    explicit HttpServer(qint64 maxBodyBytes, QObject *parent = nullptr);

    // The longest matching prefix wins.
    void route(const QString &prefix, HttpHandler handler);
    // `accept` sees the upgrade request; false answers it with `refusal` instead.
    void webSocketRoute(const QString &path, std::function<bool(const HttpRequest &)> accept, HttpResponse refusal);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    static HttpRequest convert(const QHttpServerRequest &request);
    static void write(const QHttpServerRequest &request, QTcpSocket *socket, const HttpResponse &response);

    qint64 m_maxBodyBytes;
    QList<QPair<QString, HttpHandler>> m_routes;
    QString m_webSocketPath;
    std::function<bool(const HttpRequest &)> m_acceptWebSocket;
    HttpResponse m_webSocketRefusal;
};

// The platform's error body for failures outside any service's own form.
HttpResponse plainError(int status, const QString &message);

} // namespace orvenna::server
