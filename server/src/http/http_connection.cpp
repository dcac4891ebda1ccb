#include "http/http_connection.h"

#include "http/http_server.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <QThreadPool>

#include <utility>

#include <sys/socket.h>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

// What is read from the socket at once, and what Qt may hold for us unread: a client
// sending faster than we answer fills the kernel's buffers, not ours.
constexpr qint64 kReadChunkBytes = 16 * 1024;
constexpr qint64 kSocketBufferBytes = 64 * 1024;
// After a refusal, what of the rest of the client's request is read and dropped
// before the connection is cut, and how long the last bytes may take to leave.
constexpr qint64 kDrainBudgetBytes = 1024 * 1024;
constexpr std::chrono::seconds kLingerTime(2);

constexpr std::pair<int, const char *> kReasonPhrases[] = {{100, "Continue"}, {101, "Switching Protocols"}, {200, "OK"},
    {201, "Created"}, {204, "No Content"}, {206, "Partial Content"}, {301, "Moved Permanently"}, {302, "Found"},
    {303, "See Other"}, {304, "Not Modified"}, {307, "Temporary Redirect"}, {400, "Bad Request"}, {401, "Unauthorized"},
    {403, "Forbidden"}, {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"},
    {408, "Request Timeout"}, {409, "Conflict"}, {411, "Length Required"}, {412, "Precondition Failed"},
    {413, "Content Too Large"}, {414, "URI Too Long"}, {415, "Unsupported Media Type"}, {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"}, {422, "Unprocessable Content"}, {426, "Upgrade Required"}, {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"}, {500, "Internal Server Error"}, {501, "Not Implemented"},
    {502, "Bad Gateway"}, {503, "Service Unavailable"}, {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"}};

QByteArray reasonPhrase(int status)
{
    for (const auto &[code, phrase] : kReasonPhrases) {
        if (code == status)
            return phrase;
    }
    return "Status"; // clients read the number; the phrase is for people
}

// A header can never end the head early, whatever a handler put in it.
QByteArray headerSafe(QByteArray text)
{
    return text.replace('\r', ' ').replace('\n', ' ');
}

bool isBodiless(int status)
{
    return status < 200 || status == 204 || status == 304;
}

// Returning a body of many megabytes to the system takes the thread that frees it
// milliseconds.
constexpr qsizetype kFreeElsewhereBytes = 4 * 1024 * 1024;

} // namespace

void letGo(QByteArray &body)
{
    if (body.size() >= kFreeElsewhereBytes && body.isDetached())
        QThreadPool::globalInstance()->start([held = std::exchange(body, {})]() mutable { held = {}; });
    body = {};
}

QByteArray responseHead(const HttpResponse &response, bool close, bool announceKeepAlive)
{
    const bool bodiless = isBodiless(response.status);
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    if (!response.contentType.isEmpty() && !bodiless)
        out += "Content-Type: " + headerSafe(response.contentType) + "\r\n";
    if (!bodiless)
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    for (const auto &[name, value] : response.headers)
        out += headerSafe(name) + ": " + headerSafe(value) + "\r\n";
    if (close)
        out += "Connection: close\r\n";
    else if (announceKeepAlive)
        out += "Connection: keep-alive\r\n";
    out += "\r\n";
    return out;
}

bool sendsBody(const HttpResponse &response, bool headRequest)
{
    return !headRequest && !isBodiless(response.status) && !response.body.isEmpty();
}

void writeResponse(
    QIODevice &socket, const HttpResponse &response, bool headRequest, bool close, bool announceKeepAlive)
{
    socket.write(responseHead(response, close, announceKeepAlive));
    if (sendsBody(response, headRequest))
        socket.write(response.body);
}

HttpConnection::HttpConnection(QTcpSocket *socket, const HttpLimits &limits, RequestSink sink, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_limits(limits)
    , m_sink(std::move(sink))
    , m_parser(limits.maxBodyBytes)
{
    m_socket->setParent(this);
    m_socket->setReadBufferSize(kSocketBufferBytes);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &HttpConnection::onDeadline);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::process);
    connect(m_socket, &QTcpSocket::disconnected, this, &HttpConnection::onDisconnected);
    const auto onWritten = [this] {
        if (m_phase == Phase::sending)
            sendMore();
        else if (m_phase == Phase::draining && m_socket->bytesToWrite() == 0)
            drain();
    };
    connect(m_socket, &QTcpSocket::bytesWritten, this, onWritten);
    // Under TLS bytesWritten comes as bytes are encrypted; this as they leave.
    if (auto *tls = qobject_cast<QSslSocket *>(m_socket))
        connect(tls, &QSslSocket::encryptedBytesWritten, this, onWritten);
    // From the first moment: a connection that never sends a whole head is closed.
    m_deadline.start(m_limits.headerDeadline);
}

HttpConnection::~HttpConnection()
{
    letGo(m_body);
}

void HttpConnection::process()
{
    if (m_phase == Phase::draining) {
        drain();
        return;
    }
    while (m_phase == Phase::reading) {
        if (m_unread.isEmpty())
            m_unread = m_socket->read(kReadChunkBytes);
        if (m_unread.isEmpty())
            return;
        const qsizetype used = m_parser.feed(m_unread);
        m_unread.remove(0, used);
        switch (m_parser.state()) {
        case HttpRequestParser::State::awaitingRequest:
            break;
        case HttpRequestParser::State::readingHead:
            if (m_idle) {
                m_idle = false;
                m_deadline.start(m_limits.headerDeadline);
            }
            break;
        case HttpRequestParser::State::readingBody:
            if (!m_bodyStarted)
                onHeadRead();
            break;
        case HttpRequestParser::State::complete:
            dispatch();
            break;
        case HttpRequestParser::State::refused:
            refuse(m_parser.refusal().status, m_parser.refusal().message);
            return;
        }
    }
}

void HttpConnection::onHeadRead()
{
    m_idle = false;
    m_bodyStarted = true;
    m_deadline.start(m_limits.bodyDeadline);
    if (m_parser.expectsContinue())
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
}

void HttpConnection::dispatch()
{
    ParsedRequest parsed = m_parser.takeRequest();
    m_deadline.stop();
    m_phase = Phase::handling;
    m_idle = false;
    m_bodyStarted = false;
    m_keepAlive = parsed.keepAlive;
    m_http10 = parsed.http10;
    m_headRequest = parsed.request.method == "HEAD";
    parsed.request.peer = m_socket->peerAddress();
    m_sink(*this, std::move(parsed.request));
}

void HttpConnection::respond(const HttpResponse &response)
{
    if (m_phase != Phase::handling)
        return;
    if (!m_keepAlive) {
        respondAndClose(response);
        return;
    }
    write(response, false);
}

void HttpConnection::respondAndClose(const HttpResponse &response)
{
    if (m_phase != Phase::handling)
        return;
    write(response, true);
}

HttpConnection::Upgrade HttpConnection::takeSocket()
{
    Upgrade out{m_socket, m_unread + m_socket->readAll()};
    m_socket->disconnect(this);
    m_socket->setParent(nullptr);
    m_socket->setReadBufferSize(0);
    m_socket = nullptr;
    m_phase = Phase::done;
    m_deadline.stop();
    deleteLater();
    return out;
}

void HttpConnection::write(const HttpResponse &response, bool close)
{
    m_phase = Phase::sending;
    m_closeAfterSending = close;
    m_bodySent = 0;
    if (m_socket->state() == QAbstractSocket::ConnectedState) {
        m_socket->write(responseHead(response, close, m_http10));
        if (sendsBody(response, m_headRequest))
            m_body = response.body;
    }
    // A client that does not read its answer is closed after this without progress.
    m_deadline.start(m_limits.idleTimeout);
    sendMore();
}

void HttpConnection::sendMore()
{
    if (m_phase != Phase::sending)
        return;
    if (m_bodySent < m_body.size()) {
        if (unsentBytes() >= pieceBytes)
            return; // more as the socket drains
        if (m_bodySent == 0 && m_body.size() <= pieceBytes) {
            m_socket->write(m_body); // shared, not copied
            m_bodySent = m_body.size();
        } else {
            const qint64 piece = std::min(pieceBytes, qint64(m_body.size() - m_bodySent));
            m_socket->write(m_body.constData() + m_bodySent, piece);
            m_bodySent += piece;
            m_deadline.start(m_limits.idleTimeout);
        }
        if (m_bodySent < m_body.size())
            return;
    }
    letGo(m_body);
    if (m_closeAfterSending) {
        closeAfterWriting();
        return;
    }
    m_phase = Phase::reading;
    m_idle = true;
    // A client that sends nothing more is closed after this.
    m_deadline.start(m_limits.idleTimeout);
    // The next request may already be waiting in what was read.
    QMetaObject::invokeMethod(this, &HttpConnection::process, Qt::QueuedConnection);
}

qint64 HttpConnection::unsentBytes() const
{
    const auto *tls = qobject_cast<const QSslSocket *>(m_socket);
    return m_socket->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
}

void HttpConnection::refuse(int status, const QString &message)
{
    m_headRequest = false;
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        writeResponse(*m_socket, plainError(status, message), false, true, m_http10);
    m_phase = Phase::draining;
    m_deadline.start(kLingerTime);
    m_unread.clear();
    if (m_socket->bytesToWrite() == 0)
        drain();
}

void HttpConnection::drain()
{
    if (m_socket->bytesToWrite() > 0)
        return; // the answer first
    // Our side is done; the client still reads the answer while we read and drop the rest.
    if (!qobject_cast<QSslSocket *>(m_socket) && m_socket->socketDescriptor() >= 0)
        ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
    while (m_socket->bytesAvailable() > 0) {
        const qint64 skipped = m_socket->skip(kReadChunkBytes);
        m_drained += skipped;
        if (skipped <= 0 || m_drained > kDrainBudgetBytes) {
            finish();
            return;
        }
    }
}

void HttpConnection::closeAfterWriting()
{
    m_phase = Phase::closing;
    m_deadline.start(kLingerTime);
    m_socket->disconnectFromHost();
}

void HttpConnection::onDeadline()
{
    if (m_phase == Phase::reading && m_parser.state() != HttpRequestParser::State::awaitingRequest) {
        refuse(408, u"Request timeout"_s);
        return;
    }
    finish();
}

void HttpConnection::onDisconnected()
{
    finish();
}

void HttpConnection::finish()
{
    if (m_phase == Phase::done)
        return;
    m_phase = Phase::done;
    m_deadline.stop();
    m_socket->abort();
    letGo(m_body);
    deleteLater();
}

} // namespace orvenna::server
