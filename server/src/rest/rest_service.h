#pragma once

#include "http/http_message.h"
#include "policy/table_policies.h"
#include "rest/query_parser.h"
#include "server_context.h"
#include "store/reader_pool.h"
#include "store/write_queue.h"

#include <QCoro/QCoroTask>

namespace orvenna::server {

struct RestCall; // rest_call.h

// /rest/v1/<table>: reads and writes of the restaurant tables in the platform's
// query syntax, every query narrowed by the row policies of its table. The caller is
// identified here; reads then run on the reader threads, each in one snapshot, and
// writes on the writer's thread, in turn with the functions' writes.
class RestService {
public:
    RestService(ServerContext &context, ReaderPool &readers);
    QCoro::Task<HttpResponse> handle(HttpRequest request);

private:
    // rest_service.cpp: the caller and the request; reads.
    RestCall prepare(const HttpRequest &request);
    HttpResponse read(const RestCall &call, Database &db);

    // rest_writes.cpp, on the writer's thread: one transaction per request, its changes
    // published after commit. An insert of many rows steps aside between its slices.
    Written<HttpResponse> write(const RestCall &call, WriteTurn &turn);
    Written<HttpResponse> insert(const RestCall &call, WriteTurn &turn);
    Written<HttpResponse> update(const RestCall &call, WriteTurn &turn);
    Written<HttpResponse> remove(const RestCall &call, WriteTurn &turn);

    ServerContext &m_context;
    ReaderPool &m_readers;
};

} // namespace orvenna::server
