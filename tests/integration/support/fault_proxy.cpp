#include "fault_proxy.h"

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

FaultProxy::FaultProxy(quint16 upstreamPort)
    : m_upstream(upstreamPort)
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            if (m_failing)
                refuse(client);
            else
                accept(client);
        }
    });
}

QString FaultProxy::baseUrl() const
{
    return u"http://127.0.0.1:%1"_s.arg(m_server.serverPort());
}

void FaultProxy::setFailing(bool failing)
{
    m_failing = failing;
    if (!failing)
        return;
    for (const QPointer<QTcpSocket> &socket : std::exchange(m_open, {})) {
        if (socket)
            socket->abort();
    }
}

void FaultProxy::accept(QTcpSocket *client)
{
    auto *upstream = new QTcpSocket(client);
    m_open.append(client);
    m_open.append(upstream);
    // Bytes the client sends before the server has answered the connection wait here.
    auto pending = std::make_shared<QByteArray>();
    connect(client, &QTcpSocket::readyRead, upstream, [client, upstream, pending] {
        if (upstream->state() == QAbstractSocket::ConnectedState)
            upstream->write(client->readAll());
        else
            pending->append(client->readAll());
    });
    auto reached = std::make_shared<bool>(false);
    connect(upstream, &QTcpSocket::connected, client, [upstream, pending, reached] {
        *reached = true;
        upstream->write(std::exchange(*pending, {}));
    });
    connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
    // Either side gone closes the other once what it sent has been passed on.
    connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
    connect(upstream, &QTcpSocket::errorOccurred, client, [client, reached] {
        if (!*reached)
            client->abort(); // nobody listens: the client sees a refused connection
    });
    connect(client, &QTcpSocket::disconnected, upstream, [upstream] { upstream->disconnectFromHost(); });
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    upstream->connectToHost(QHostAddress::LocalHost, m_upstream);
}

void FaultProxy::refuse(QTcpSocket *client)
{
    m_open.append(client);
    connect(client, &QTcpSocket::readyRead, client, [this, client] {
        // Answered once its headers are in; its body, if any, goes unread with the connection.
        if (!client->peek(client->bytesAvailable()).contains("\r\n\r\n"))
            return;
        client->readAll();
        ++m_refused;
        const QByteArray body = "Service Unavailable";
        client->write("HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        client->disconnectFromHost();
    });
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
}
