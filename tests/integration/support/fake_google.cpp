#include "fake_google.h"

#include "mail_outbox.h"

#include <QTcpSocket>

using namespace Qt::StringLiterals;

FakeGoogle::FakeGoogle()
{
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        QTcpSocket *socket = m_server.nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onReadable(socket); });
    });
}

QString FakeGoogle::url(const QString &path) const
{
    return u"http://127.0.0.1:%1%2"_s.arg(m_server.serverPort()).arg(path);
}

QStringList FakeGoogle::serverArguments() const
{
    return {u"--google-authorize-url"_s, u"https://accounts.example/auth"_s, u"--google-token-url"_s, url(u"/token"_s),
        u"--google-userinfo-url"_s, url(u"/userinfo"_s), u"--google-client-id"_s, u"client-1"_s};
}

void FakeGoogle::holdAnswers()
{
    m_holding = true;
}

void FakeGoogle::release()
{
    m_holding = false;
    for (const auto &[socket, request] : std::as_const(m_held)) {
        if (socket)
            answer(socket, request);
    }
    m_held.clear();
}

void FakeGoogle::onReadable(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    const qsizetype length
        = captured(QString::fromLatin1(buffer.left(headerEnd)), u"(?i)content-length: *(\\d+)"_s).toLongLong();
    if (buffer.size() < headerEnd + 4 + length)
        return;
    ++m_requests;
    const QByteArray request = m_buffers.take(socket);
    if (m_holding)
        m_held.append({socket, request});
    else
        answer(socket, request);
}

void FakeGoogle::answer(QTcpSocket *socket, const QByteArray &request)
{
    QByteArray reply;
    if (request.startsWith("POST /token")) {
        lastTokenRequest = request.mid(request.indexOf("\r\n\r\n") + 4);
        reply = R"({"access_token":"google-access","token_type":"Bearer"})";
    } else if (request.startsWith("GET /userinfo") && request.contains("Bearer google-access")) {
        reply = R"({"sub":"g-123","email":"Gina@Example.com","email_verified":true,"name":"Gina Rossi"})";
    }
    const QByteArray status = reply.isEmpty() ? "401 Unauthorized" : "200 OK";
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(reply.size()) + "\r\nConnection: close\r\n\r\n" + reply);
    socket->disconnectFromHost();
}
