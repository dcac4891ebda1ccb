#pragma once

#include "http/http_message.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <variant>

class QTcpSocket;

namespace orvenna::server {

// The server side of a WebSocket (RFC 6455) after the opening handshake, on a socket
// taken over from HTTP: text messages in and out, fragments reassembled, pings
// answered, the closing handshake. Whatever breaks the protocol closes the connection
// with the code the RFC gives: an unmasked client frame, reserved bits or opcodes, a
// misplaced continuation (1002), a text that is not UTF-8 (1007), a frame or message
// over its limit (1009). No extension is offered, so frames are never compressed.
// The interface is the part of QWebSocket the realtime layer uses.
class WebSocketConnection : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 defaultMaxMessageBytes = 1024 * 1024;

    // Takes the socket; `unread` is what the client sent after its handshake. A client
    // that sends no frame for `silenceLimit` is gone, or holds a slot it does not use:
    // the connection is closed.
    WebSocketConnection(QTcpSocket *socket, const QByteArray &unread, const QUrl &requestUrl,
        std::chrono::milliseconds silenceLimit, QObject *parent = nullptr);
    ~WebSocketConnection() override;

    QUrl requestUrl() const { return m_requestUrl; }
    // ConnectedState until either side starts closing.
    QAbstractSocket::SocketState state() const;
    qint64 bytesToWrite() const;
    void setMaxAllowedIncomingMessageSize(qint64 bytes) { m_maxMessageBytes = bytes; }
    void setMaxAllowedIncomingFrameSize(qint64 bytes) { m_maxFrameBytes = bytes; }

    qint64 sendTextMessage(const QString &message);
    // Starts the closing handshake.
    void close(quint16 code = 1000, const QString &reason = {});
    // Drops the connection at once.
    void abort();

signals:
    void textMessageReceived(const QString &message);
    void disconnected();

private:
    enum Opcode : quint8 { continuation = 0x0, text = 0x1, binary = 0x2, closing = 0x8, ping = 0x9, pong = 0xA };

    void process();
    // Reads one whole frame from m_buffer; false when it is not all here yet or the
    // connection failed on it.
    bool readFrame();
    void onFrame(bool final, quint8 opcode, const QByteArray &payload);
    void onMessage();
    void onClose(const QByteArray &payload);
    void sendFrame(quint8 opcode, const QByteArray &payload);
    // Tells the client why and closes: the connection cannot go on.
    void fail(quint16 code, const QString &reason);

    QTcpSocket *m_socket;
    QUrl m_requestUrl;
    QByteArray m_buffer;
    QByteArray m_message; // the fragments of the message being received
    int m_messageOpcode = -1; // text or binary while a fragmented message is open
    qint64 m_maxMessageBytes = defaultMaxMessageBytes;
    qint64 m_maxFrameBytes = defaultMaxMessageBytes;
    bool m_closeSent = false;
    bool m_failed = false;
    QTimer m_closeDeadline;
    QTimer m_silence;
};

// Checks an opening handshake: the bytes of the 101 answer when it is valid, otherwise
// the refusal to answer (400, or 426 for a protocol version we do not speak).
std::variant<QByteArray, HttpResponse> acceptWebSocket(const HttpRequest &request);

} // namespace orvenna::server
