#pragma once

#include "server_context.h"

#include <QObject>

namespace orvenna::server {

class HttpServer;

// /realtime/v1/websocket: Phoenix channels carrying postgres_changes of the
// tables a subscriber may read.
class RealtimeService : public QObject {
    Q_OBJECT

public:
    RealtimeService(ServerContext &context, HttpServer &http, QObject *parent = nullptr);

private:
    ServerContext &m_context;
};

} // namespace orvenna::server
