#pragma once

#include "auth/auth_service.h"
#include "functions/function_service.h"
#include "http/http_server.h"
#include "http/outside_calls.h"
#include "mail/mailer.h"
#include "realtime/postgres_change_relay.h"
#include "realtime/realtime_service.h"
#include "rest/rest_service.h"
#include "server_context.h"
#include "store/reader_pool.h"
#include "store/write_queue.h"

#include <memory>

namespace orvenna::server {

// The whole server in one process: storage opened and migrated, every service
// routed on one HTTP + WebSocket port.
class ServerApp {
public:
    explicit ServerApp(const ServerSettings &settings);
    ~ServerApp();

    // Starts listening; false (with the reason) when the port cannot be had.
    bool listen(QString *error);
    quint16 port() const { return m_port; }

private:
    const ServerSettings &m_settings;
    std::unique_ptr<Database> m_db;
    SchemaCatalog m_schema;
    JwtCodec m_jwt;
    ChangeBus m_bus;
    PostgresChangeRelay m_relay;
    OutsideCalls m_outside;
    ReaderPool m_readers;
    WriteQueue m_writes;
    ServerContext m_context;
    Mailer m_mailer;
    HttpServer m_http;
    AuthService m_auth;
    RestService m_rest;
    FunctionService m_functions;
    RealtimeService m_realtime;
    quint16 m_port = 0;
};

} // namespace orvenna::server
