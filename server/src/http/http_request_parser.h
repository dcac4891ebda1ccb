#pragma once

#include "http/http_message.h"

#include <QByteArray>
#include <QString>

namespace orvenna::server {

// Why a request cannot be read; answered with this status, then the connection closes
// (what follows on it can no longer be told apart from the refused request).
struct HttpRefusal {
    int status = 400;
    QString message;
};

// One request read off the wire.
struct ParsedRequest {
    HttpRequest request; // no peer yet
    bool keepAlive = true; // false: the client asked to close, or spoke HTTP/1.0
    bool http10 = false; // then keeping alive must be said in the answer
};

// Reads HTTP/1.1 requests from a byte stream fed in whatever pieces the network gives,
// one request at a time. Strict where leniency lets a request be read two ways
// (Content-Length, Transfer-Encoding, line endings); bodies are counted as they arrive
// and refused the moment they would pass the limit, so nothing beyond it is kept.
class HttpRequestParser {
public:
    enum class State {
        awaitingRequest, // nothing of the next request yet
        readingHead,
        readingBody,
        complete, // takeRequest() hands it over and starts the next
        refused, // refusal() says why; feed() reads nothing more
    };

    explicit HttpRequestParser(qint64 maxBodyBytes);

    // Reads from `bytes` up to the end of one request and returns how many bytes it
    // used; the rest belongs to the next request (pipelining).
    qsizetype feed(QByteArrayView bytes);

    State state() const { return m_state; }
    // The head asked to be told "100 Continue" before it sends the body.
    bool expectsContinue() const { return m_expectsContinue; }
    const HttpRefusal &refusal() const { return m_refusal; }
    ParsedRequest takeRequest();

private:
    enum class BodyStep { none, fixed, chunkSize, chunkData, chunkDataEnd, trailers };

    qsizetype readHead(QByteArrayView bytes);
    qsizetype readFixedBody(QByteArrayView bytes);
    qsizetype readChunked(QByteArrayView bytes);
    // Parses the complete head in m_line; false (with m_refusal set) when it is refused.
    bool parseHead();
    bool parseRequestLine(QByteArrayView line);
    bool chooseFraming();
    bool parseChunkSize(QByteArrayView line);
    void finish();
    qsizetype refuse(int status, const QString &message);

    qint64 m_maxBodyBytes;
    State m_state = State::awaitingRequest;
    BodyStep m_bodyStep = BodyStep::none;
    QByteArray m_line; // the head, a chunk-size line or a trailer, while it arrives
    qsizetype m_trailerBytes = 0;
    qint64 m_remaining = 0; // of the fixed body or of the current chunk
    bool m_expectsContinue = false;
    ParsedRequest m_parsed;
    HttpRefusal m_refusal;
};

} // namespace orvenna::server
