#pragma once

#include <QtGlobal>

#include <chrono>

namespace orvenna::server {

// What one HTTP connection may cost the server, each limit named after the harm it
// prevents. The first group are settings (an operator behind a large NAT or on a slow
// link may need other values); the rest are fixed.
struct HttpLimits {
    // The data API and the functions take JSON bodies; a recording for transcription
    // is the largest thing a client sends.
    qint64 maxBodyBytes = 1024 * 1024;
    // A client that opens a connection and says nothing, or dribbles its headers a
    // byte at a time, holds a descriptor: the head must be complete within this.
    std::chrono::milliseconds headerDeadline = std::chrono::seconds(10);
    // A body trickled in slowly holds its buffer; the whole body must arrive within this.
    std::chrono::milliseconds bodyDeadline = std::chrono::seconds(60);
    // A kept-alive connection that sends nothing further is closed after this.
    std::chrono::milliseconds idleTimeout = std::chrono::seconds(30);
    // A WebSocket that sends nothing for this long is closed. Realtime clients send a
    // heartbeat every 25-30 s, so a live one never comes near it.
    std::chrono::milliseconds webSocketSilence = std::chrono::seconds(60);
    // Every device of a restaurant may share one public address (NAT), each with a
    // realtime socket and a few kept-alive connections.
    int maxConnectionsPerAddress = 128;
    // Kept below the process's descriptor limit (see effectiveConnectionCap), so the
    // database, outbound calls and mail always find a descriptor.
    int maxConnections = 1000;

    // A URL longer than this is refused with 414: parsing one costs time proportional
    // to its length. The data API's longest accepted query (an in-list of 1,000 ids, or
    // its 100 filters) is about 45 KB.
    static constexpr qsizetype maxRequestLineBytes = 64 * 1024;
    // The request line and all headers together; more is refused with 431.
    static constexpr qsizetype maxHeadBytes = 96 * 1024;
    static constexpr int maxHeaderCount = 100;
    // A chunk-size line is a few hex digits; anything longer is not HTTP.
    static constexpr qsizetype maxChunkLineBytes = 1024;
};

} // namespace orvenna::server
