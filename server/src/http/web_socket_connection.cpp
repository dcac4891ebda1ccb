#include "http/web_socket_connection.h"

#include <QCryptographicHash>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QtEndian>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

// As for HTTP: what Qt may hold for us unread, and what is read at once.
constexpr qint64 kSocketBufferBytes = 64 * 1024;
constexpr qint64 kReadChunkBytes = 16 * 1024;
// A peer that never answers our close frame is cut off after this.
constexpr std::chrono::seconds kClosingHandshakeTime(5);
// A client that pings without reading the pongs is cut off rather than buffered for.
constexpr qint64 kMaxUnreadBytes = 16 * 1024 * 1024;
// Control frames carry at most this much (RFC 6455, 5.5).
constexpr qint64 kMaxControlPayload = 125;

constexpr quint16 kNormalClosure = 1000;
constexpr quint16 kProtocolError = 1002;
constexpr quint16 kInvalidPayload = 1007;
constexpr quint16 kMessageTooBig = 1009;

bool isValidCloseCode(quint16 code)
{
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1011) || (code >= 3000 && code <= 4999);
}

std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QList<QByteArray> headerTokens(const QByteArray &value)
{
    QList<QByteArray> out;
    for (const QByteArray &token : value.split(','))
        out.append(token.trimmed().toLower());
    return out;
}

} // namespace

std::variant<QByteArray, HttpResponse> acceptWebSocket(const HttpRequest &request)
{
    const QByteArray key = request.header("sec-websocket-key").trimmed();
    const auto decodedKey = QByteArray::fromBase64Encoding(key, QByteArray::AbortOnBase64DecodingErrors);
    if (request.method != "GET" || !headerTokens(request.header("upgrade")).contains("websocket")
        || !headerTokens(request.header("connection")).contains("upgrade") || !request.body.isEmpty() || !decodedKey
        || decodedKey.decoded.size() != 16)
        return plainError(400, u"Invalid WebSocket handshake"_s);
    if (request.header("sec-websocket-version").trimmed() != "13")
        return plainError(426, u"Unsupported WebSocket version"_s).withHeader("Sec-WebSocket-Version", "13");
    const QByteArray accept
        = QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
    return QByteArray("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Accept: ")
        + accept + "\r\n\r\n";
}

WebSocketConnection::WebSocketConnection(QTcpSocket *socket, const QByteArray &unread, const QUrl &requestUrl,
    std::chrono::milliseconds silenceLimit, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_requestUrl(requestUrl)
    , m_buffer(unread)
{
    m_socket->setParent(this);
    m_socket->setReadBufferSize(kSocketBufferBytes);
    m_closeDeadline.setSingleShot(true);
    connect(&m_closeDeadline, &QTimer::timeout, this, &WebSocketConnection::abort);
    m_silence.setSingleShot(true);
    m_silence.setInterval(silenceLimit);
    connect(&m_silence, &QTimer::timeout, this, [this] { fail(kNormalClosure, u"No message within the heartbeat time"_s); });
    m_silence.start();
    connect(m_socket, &QTcpSocket::readyRead, this, &WebSocketConnection::process);
    connect(m_socket, &QTcpSocket::disconnected, this, &WebSocketConnection::disconnected);
    if (!m_buffer.isEmpty())
        QMetaObject::invokeMethod(this, &WebSocketConnection::process, Qt::QueuedConnection);
}

WebSocketConnection::~WebSocketConnection()
{
    m_socket->disconnect(this);
    m_socket->abort();
}

QAbstractSocket::SocketState WebSocketConnection::state() const
{
    if (m_socket->state() == QAbstractSocket::ConnectedState && m_closeSent)
        return QAbstractSocket::ClosingState;
    return m_socket->state();
}

qint64 WebSocketConnection::bytesToWrite() const
{
    return m_socket->bytesToWrite();
}

qint64 WebSocketConnection::sendTextMessage(const QString &message)
{
    if (state() != QAbstractSocket::ConnectedState)
        return 0;
    const QByteArray payload = message.toUtf8();
    sendFrame(text, payload);
    return payload.size();
}

void WebSocketConnection::close(quint16 code, const QString &reason)
{
    if (m_closeSent || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray payload(2, Qt::Uninitialized);
    qToBigEndian(code, payload.data());
    payload += reason.toUtf8().left(kMaxControlPayload - 2);
    sendFrame(closing, payload);
    m_closeSent = true;
    m_closeDeadline.start(kClosingHandshakeTime);
}

void WebSocketConnection::abort()
{
    m_socket->abort();
}

void WebSocketConnection::fail(quint16 code, const QString &reason)
{
    close(code, reason);
    m_failed = true;
    m_buffer.clear();
    m_message.clear();
    m_socket->disconnectFromHost();
}

void WebSocketConnection::process()
{
    while (!m_failed) {
        if (readFrame())
            continue;
        if (m_failed || m_socket->bytesAvailable() == 0)
            break;
        m_buffer.append(m_socket->read(kReadChunkBytes));
    }
    if (m_failed)
        m_socket->skip(m_socket->bytesAvailable());
}

bool WebSocketConnection::readFrame()
{
    if (m_buffer.size() < 2)
        return false;
    const quint8 first = quint8(m_buffer[0]);
    const quint8 second = quint8(m_buffer[1]);
    const bool final = first & 0x80;
    const quint8 opcode = first & 0x0f;
    const bool isControl = opcode & 0x08;
    const quint8 shortLength = second & 0x7f;
    const qsizetype lengthBytes = shortLength == 126 ? 2 : shortLength == 127 ? 8 : 0;
    const qsizetype headerBytes = 2 + lengthBytes + 4;

    if (first & 0x70) {
        fail(kProtocolError, u"Reserved bits set without an extension"_s);
        return false;
    }
    // A client must mask every frame, so that a proxy cannot be fed bytes of its choosing.
    if (!(second & 0x80)) {
        fail(kProtocolError, u"Unmasked frame from the client"_s);
        return false;
    }
    const bool knownOpcode = isControl ? (opcode == closing || opcode == ping || opcode == pong)
                                       : (opcode == continuation || opcode == text || opcode == binary);
    if (!knownOpcode || (isControl && (!final || shortLength > kMaxControlPayload))) {
        fail(kProtocolError, u"Invalid frame"_s);
        return false;
    }
    if (m_buffer.size() < headerBytes)
        return false;
    quint64 length = shortLength;
    if (lengthBytes == 2)
        length = qFromBigEndian<quint16>(m_buffer.constData() + 2);
    else if (lengthBytes == 8)
        length = qFromBigEndian<quint64>(m_buffer.constData() + 2);
    // Refused on the announcement, before any of the payload is held.
    if (length > quint64(m_maxFrameBytes)) {
        fail(kMessageTooBig, u"Frame too large"_s);
        return false;
    }
    if (m_buffer.size() < headerBytes + qsizetype(length))
        return false;

    const char *mask = m_buffer.constData() + headerBytes - 4;
    QByteArray payload = m_buffer.mid(headerBytes, qsizetype(length));
    for (qsizetype i = 0; i < payload.size(); ++i)
        payload[i] = char(payload[i] ^ mask[i % 4]);
    m_buffer.remove(0, headerBytes + qsizetype(length));
    onFrame(final, opcode, payload);
    return !m_failed;
}

void WebSocketConnection::onFrame(bool final, quint8 opcode, const QByteArray &payload)
{
    if (!m_closeSent)
        m_silence.start();
    switch (opcode) {
    case ping:
        if (m_socket->bytesToWrite() > kMaxUnreadBytes) {
            m_failed = true;
            return abort();
        }
        sendFrame(pong, payload);
        return;
    case pong:
        return;
    case closing:
        onClose(payload);
        return;
    case continuation:
        if (m_messageOpcode < 0)
            return fail(kProtocolError, u"Continuation without a message"_s);
        break;
    default: // text or binary
        if (m_messageOpcode >= 0)
            return fail(kProtocolError, u"New message inside a fragmented one"_s);
        m_messageOpcode = opcode;
        break;
    }
    if (m_message.size() + payload.size() > m_maxMessageBytes)
        return fail(kMessageTooBig, u"Message too large"_s);
    m_message += payload;
    if (final)
        onMessage();
}

void WebSocketConnection::onMessage()
{
    const QByteArray message = std::exchange(m_message, {});
    const int opcode = std::exchange(m_messageOpcode, -1);
    if (opcode != text || m_closeSent)
        return; // binary messages carry nothing we read
    const std::optional<QString> decoded = decodeUtf8(message);
    if (!decoded)
        return fail(kInvalidPayload, u"Text message is not UTF-8"_s);
    emit textMessageReceived(*decoded);
}

void WebSocketConnection::onClose(const QByteArray &payload)
{
    quint16 code = kNormalClosure;
    if (payload.size() == 1)
        return fail(kProtocolError, u"Invalid close frame"_s);
    if (payload.size() >= 2) {
        code = qFromBigEndian<quint16>(payload.constData());
        if (!isValidCloseCode(code))
            return fail(kProtocolError, u"Invalid close code"_s);
        if (!decodeUtf8(payload.mid(2)))
            return fail(kInvalidPayload, u"Close reason is not UTF-8"_s);
    }
    // Our close answers theirs; the server then ends the TCP connection (RFC 6455, 7.1.1).
    close(code);
    m_failed = true; // nothing after a close frame is read
    m_socket->disconnectFromHost();
}

void WebSocketConnection::sendFrame(quint8 opcode, const QByteArray &payload)
{
    QByteArray frame;
    frame.reserve(payload.size() + 10);
    frame.append(char(0x80 | opcode));
    if (payload.size() < 126) {
        frame.append(char(payload.size()));
    } else if (payload.size() <= 0xffff) {
        frame.append(char(126));
        char length[2];
        qToBigEndian(quint16(payload.size()), length);
        frame.append(length, 2);
    } else {
        frame.append(char(127));
        char length[8];
        qToBigEndian(quint64(payload.size()), length);
        frame.append(length, 8);
    }
    frame.append(payload);
    m_socket->write(frame);
}

} // namespace orvenna::server
