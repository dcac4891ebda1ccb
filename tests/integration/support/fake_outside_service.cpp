#include "fake_outside_service.h"

#include <QRegularExpression>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

FakeOutsideService::FakeOutsideService()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        QTcpSocket *socket = m_server.nextPendingConnection();
        const qsizetype start = m_received.size();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, start] {
            m_received += socket->readAll();
            // This request's part of everything received.
            const QByteArray request = m_received.mid(start);
            const qsizetype headerEnd = request.indexOf("\r\n\r\n");
            const QRegularExpressionMatch length
                = QRegularExpression(u"content-length: *(\\d+)"_s, QRegularExpression::CaseInsensitiveOption)
                      .match(QString::fromLatin1(request));
            const qint64 bodyLength = length.hasMatch() ? length.captured(1).toLongLong() : 0;
            if (headerEnd < 0 || request.size() < headerEnd + 4 + bodyLength || silent)
                return;
            socket->write("HTTP/1.1 " + QByteArray::number(status)
                + " X\r\nContent-Type: application/json\r\n"
                  "Content-Length: "
                + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
    });
}

QString FakeOutsideService::url() const
{
    return baseUrl() + u"v1/endpoint"_s;
}

QString FakeOutsideService::baseUrl() const
{
    return u"http://127.0.0.1:%1/"_s.arg(m_server.serverPort());
}
