#include "fake_outside_service.h"

#include <QRegularExpression>
#include <QTcpSocket>

#include <memory>

using namespace Qt::StringLiterals;

FakeOutsideService::FakeOutsideService()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        QTcpSocket *socket = m_server.nextPendingConnection();
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            *request += socket->readAll();
            const qsizetype headerEnd = request->indexOf("\r\n\r\n");
            const QRegularExpressionMatch length
                = QRegularExpression(u"content-length: *(\\d+)"_s, QRegularExpression::CaseInsensitiveOption)
                      .match(QString::fromLatin1(*request));
            // A request without a length (a read) has no body.
            const qint64 bodyLength = length.hasMatch() ? length.captured(1).toLongLong() : 0;
            if (headerEnd < 0 || request->size() < headerEnd + 4 + bodyLength)
                return;
            if (silent) {
                m_received += *request;
                return;
            }
            const QByteArray path = request->left(request->indexOf("\r\n")).split(' ').value(1);
            const auto fixed = fixedAnswers.constFind(path.mid(path.lastIndexOf('/') + 1));
            const bool isFixed = fixed != fixedAnswers.cend();
            if (!isFixed)
                m_received += *request;
            const QByteArray answer = isFixed ? fixed.value() : body;
            socket->write("HTTP/1.1 " + QByteArray::number(isFixed ? 200 : status) + " X\r\nContent-Type: "
                + (isFixed ? QByteArray("application/json") : contentType) + "\r\nContent-Length: "
                + QByteArray::number(answer.size()) + "\r\nConnection: close\r\n\r\n" + answer);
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
