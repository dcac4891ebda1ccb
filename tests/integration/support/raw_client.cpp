#include "raw_client.h"

#include "server_process.h"

#include <QHostAddress>

RawClient::RawClient(quint16 port)
{
    // Take what arrives as it arrives: a write that fails once the server has
    // closed aborts the socket, and an abort drops whatever was still unread.
    QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { m_received += m_socket.readAll(); });
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    m_socket.waitForConnected(10000);
}

void RawClient::send(const QByteArray &bytes)
{
    m_socket.write(bytes);
    m_socket.flush();
}

QByteArray RawClient::received()
{
    if (m_socket.isOpen())
        m_received += m_socket.readAll();
    return m_received;
}

int firstStatus(const QByteArray &received)
{
    if (!received.startsWith("HTTP/1.1 ") || received.size() < 12)
        return 0;
    return received.mid(9, 3).toInt();
}

qsizetype responseCount(const QByteArray &received)
{
    return received.count("HTTP/1.1 ");
}

QByteArray healthRequest(const ServerProcess &server, bool close)
{
    return "GET /auth/v1/health HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + server.publishableKey().toUtf8() + "\r\n"
        + (close ? "Connection: close\r\n" : "") + "\r\n";
}
