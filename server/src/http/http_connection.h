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
// A large body leaves in pieces as the socket drains, and the next request is read
// only once all of it has left.
class HttpConnection : public QObject {
    Q_OBJECT

public:
    // A reply of many megabytes costs the thread that serves everyone a piece of this
    // size at a time (copied, and encrypted under TLS), and is held once, not copied whole.
    static constexpr qint64 pieceBytes = 256 * 1024;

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
    enum class Phase { reading, handling, sending, closing, draining, done };

    void process();
    void onHeadRead();
    void dispatch();
    void onDeadline();
    void onDisconnected();
    // Writes the head, and the body or its first piece.
    void write(const HttpResponse &response, bool close);
    // Writes the next piece once the socket holds less than one; after the last, reads
    // the next request or closes.
    void sendMore();
    // What waits to leave: under TLS also what is already encrypted.
    qint64 unsentBytes() const;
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
    QByteArray m_body; // of the reply being sent, while pieces of it remain
    qsizetype m_bodySent = 0;
    bool m_closeAfterSending = false;
    Phase m_phase = Phase::reading;
    bool m_idle = false; // waiting between requests: the idle timeout runs, not the head deadline
    bool m_bodyStarted = false;
    bool m_keepAlive = true;
    bool m_http10 = false;
    bool m_headRequest = false;
    qint64 m_drained = 0;
};

// Drops this hold of `body`; the last hold of a large one lets it go on a pool thread,
// not on the one that serves everyone.
void letGo(QByteArray &body);
// The status line and headers of a response. HTTP/1.0 clients close unless told the
// connection stays.
QByteArray responseHead(const HttpResponse &response, bool close, bool announceKeepAlive = false);
// Whether the response carries its body on the wire (none for HEAD and for statuses that carry none).
bool sendsBody(const HttpResponse &response, bool headRequest);
// Writes the wire form of a short response at once: head, then the body as it is,
// without a copy behind the headers.
void writeResponse(
    QIODevice &socket, const HttpResponse &response, bool headRequest, bool close, bool announceKeepAlive = false);

} // namespace orvenna::server
