#pragma once

#include "realtime/realtime_users.h"
#include "server_context.h"

#include <QList>
#include <QObject>

namespace orvenna::server {

class HttpServer;
class RealtimeSocket;

// /realtime/v1/websocket: Phoenix channels carrying postgres_changes of the
// tables a subscriber may read.
class RealtimeService : public QObject {
    Q_OBJECT

public:
    RealtimeService(ServerContext &context, HttpServer &http, QObject *parent = nullptr);
    ~RealtimeService() override;

private:
    void takeConnections();
    // Changes are weighed against the channels after the write that made them has
    // answered, in the order they came.
    void queue(const RowChange &change);
    void forwardQueued();
    void forward(const RowChange &change);

    ServerContext &m_context;
    HttpServer &m_http;
    RealtimeUsers m_users;
    QList<RealtimeSocket *> m_sockets; // children of this service
    QList<RowChange> m_queued;
};

} // namespace orvenna::server
