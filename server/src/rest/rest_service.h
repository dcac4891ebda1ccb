#pragma once

#include "http/http_message.h"
#include "policy/table_policies.h"
#include "rest/query_parser.h"
#include "server_context.h"

namespace orvenna::server {

struct RestCall; // one request, parsed and attributed

// /rest/v1/<table>: reads and writes of the restaurant tables in the platform's
// query syntax, every query narrowed by the row policies of its table.
class RestService {
public:
    explicit RestService(ServerContext &context);
    HttpResponse handle(const HttpRequest &request);

private:
    HttpResponse serve(const HttpRequest &request);
    HttpResponse read(const RestCall &call);
    HttpResponse insert(const RestCall &call);
    HttpResponse update(const RestCall &call);
    HttpResponse remove(const RestCall &call);

    ServerContext &m_context;
};

} // namespace orvenna::server
