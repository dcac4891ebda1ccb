#pragma once

#include "http/http_message.h"
#include "policy/table_policies.h"
#include "rest/query_parser.h"
#include "server_context.h"
#include "store/reader_pool.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace orvenna::server {

struct RestCall; // rest_call.h

// /rest/v1/<table>: reads and writes of the restaurant tables in the platform's
// query syntax, every query narrowed by the row policies of its table. The caller is
// identified here; reads then run on the reader threads, each in one snapshot, while
// writes stay on this thread, in order with realtime and the functions.
class RestService {
public:
    RestService(ServerContext &context, ReaderPool &readers);
    QCoro::Task<HttpResponse> handle(HttpRequest request);

private:
    // rest_service.cpp: the caller and the request; reads.
    RestCall prepare(const HttpRequest &request);
    HttpResponse read(const RestCall &call, Database &db);

    // rest_writes.cpp: one transaction per request, its changes published after commit.
    // An insert of many rows steps aside between its slices.
    QCoro::Task<HttpResponse> write(const RestCall &call);
    QCoro::Task<HttpResponse> insert(const RestCall &call);
    HttpResponse update(const RestCall &call);
    HttpResponse remove(const RestCall &call);

    ServerContext &m_context;
    ReaderPool &m_readers;
    // Where inserts that stepped aside resume; with it go those never resumed.
    QObject m_stepContext;
};

} // namespace orvenna::server
