#pragma once

#include "http/http_limits.h"
#include "http/http_message.h"
#include "http/http_request_parser.h"

#include <QObject>
#include <QTimer>

#include <functional>

class QTcpSocket;

namespace orvenna::server {

// One client connection speaking HTTP/1.1: reads one request at a time, hands it to
// the server and reads nothing further until it is answered, so requests are answered
// in order and an unread backlog waits in the kernel, not in our memory. Every phase
// but handling has a deadline: the head, the body, the idle time between requests,
// the last bytes of a closing connection. Deletes itself when the connection ends.
class HttpConnection : public QObject {
    Q_OBJECT

public:
    using RequestSink = std::function<void(HttpConnection &connection, HttpRequest request)>;

    // Takes the socket (already connected, and encrypting when TLS is on).
    HttpConnection(QTcpSocket *socket, const HttpLimits &limits, RequestSink sink, QObject *parent = nullptr);
    ~HttpConnection() override;

    // Answers the request handed to the sink; ignored when there is none (the
    // connection already closed or was upgraded).
    void respond(const HttpResponse &response);
    // Answers and closes, whatever the request asked.
    void respondAndClose(const HttpResponse &response);

    struct Upgrade {
        QTcpSocket *socket = nullptr; // now the caller's, with no parent
        QByteArray unread; // bytes the client already sent after the request
    };
    // Gives the socket up to another protocol after the current request; the
    // connection deletes itself.
    Upgrade takeSocket();

private:
    enum class Phase { reading, handling, closing, draining, done };

    void process();
    void onHeadRead();
    void dispatch();
    void onDeadline();
    void onDisconnected();
    void write(const HttpResponse &response, bool close);
    // Answers a request that cannot be read and closes (see drain()).
    void refuse(int status, const QString &message);
    void closeAfterWriting();
    // After a refusal the client may still be sending; closing with unread bytes would
    // reset the connection and could destroy the answer before the client reads it,
    // so the rest is read and dropped, within a budget, then the connection closes.
    void drain();
    void finish();

    QTcpSocket *m_socket;
    const HttpLimits &m_limits;
    RequestSink m_sink;
    HttpRequestParser m_parser;
    QTimer m_deadline;
    QByteArray m_unread; // read from the socket, not yet given to the parser
    Phase m_phase = Phase::reading;
    bool m_idle = false; // waiting between requests: the idle timeout runs, not the head deadline
    bool m_bodyStarted = false;
    bool m_keepAlive = true;
    bool m_http10 = false;
    bool m_headRequest = false;
    qint64 m_drained = 0;
};

// Writes the wire form of a response: status line, headers, body (none for HEAD and
// for statuses that carry none). HTTP/1.0 clients close unless told the connection
// stays. The body goes to the socket as it is, without a copy behind the headers.
void writeResponse(
    QIODevice &socket, const HttpResponse &response, bool headRequest, bool close, bool announceKeepAlive = false);

} // namespace orvenna::server
