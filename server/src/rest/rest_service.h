#pragma once

#include "http/http_message.h"
#include "server_context.h"

namespace orvenna::server {

// /rest/v1/<table>: reads and writes of the restaurant tables in the platform's
// query syntax, every query narrowed by the row policies of its table.
class RestService {
public:
    explicit RestService(ServerContext &context);
    HttpResponse handle(const HttpRequest &request);

private:
    ServerContext &m_context;
};

} // namespace orvenna::server
