#include "http/http_server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonObject>
#include <QMetaEnum>

#include <exception>

namespace orvenna::server {

using namespace Qt::StringLiterals;

HttpResponse plainError(int status, const QString &message)
{
    return HttpResponse::json(status, QJsonObject{{u"code"_s, status}, {u"message"_s, message}});
}

HttpServer::HttpServer(qint64 maxBodyBytes, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_maxBodyBytes(maxBodyBytes)
{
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

HttpRequest HttpServer::convert(const QHttpServerRequest &request)
{
    const QMetaEnum methods = QMetaEnum::fromType<QHttpServerRequest::Method>();
    return HttpRequest{
        .method = QByteArray(methods.valueToKey(int(request.method()))).toUpper(),
        .path = request.url().path(),
        .query = parseQuery(request.url().query(QUrl::FullyEncoded).toUtf8()),
        .headers = request.headers(),
        .body = request.body(),
        .peer = request.remoteAddress(),
    };
}

void HttpServer::write(const QHttpServerRequest &request, QTcpSocket *socket, const HttpResponse &response)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(response.status));
    if (!response.contentType.isEmpty())
        responder.writeHeader("Content-Type", response.contentType);
    responder.writeHeader("Content-Length", QByteArray::number(response.body.size()));
    for (const auto &[name, value] : response.headers)
        responder.writeHeader(name, value);
    responder.writeBody(response.body);
}

bool HttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const HttpRequest converted = convert(request);
    if (!m_webSocketPath.isEmpty() && converted.path == m_webSocketPath
        && converted.header("upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
        // true lets Qt complete the upgrade; false makes it call missingHandler, which
        // writes the refusal, and then drop the connection.
        return m_acceptWebSocket(converted);
    }
    if (converted.body.size() > m_maxBodyBytes) {
        write(request, socket, plainError(413, u"Payload too large"_s));
        return true;
    }
    for (const auto &[prefix, handler] : m_routes) {
        if (converted.path == prefix || converted.path.startsWith(prefix + u'/')) {
            HttpResponse response;
            try {
                response = handler(converted);
            } catch (const std::exception &error) {
                qWarning("orvenna-server: %s %s failed: %s", converted.method.constData(), qPrintable(converted.path),
                    error.what());
                response = plainError(500, u"Internal server error"_s);
            }
            write(request, socket, response);
            return true;
        }
    }
    return false;
}

void HttpServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const HttpRequest converted = convert(request);
    if (!m_webSocketPath.isEmpty() && converted.path == m_webSocketPath
        && converted.header("upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
        write(request, socket, m_webSocketRefusal);
        return;
    }
    write(request, socket, plainError(404, u"Not found"_s));
}

} // namespace orvenna::server
