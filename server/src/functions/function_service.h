#pragma once

#include "functions/function_call.h"
#include "functions/group_commit.h"
#include "http/http_message.h"
#include "server_context.h"

#include <QCoro/QCoroTask>
#include <QHash>

#include <functional>

namespace orvenna::server {

class Mailer;
class RateLimiter;

// /functions/v1/<name>: each call checked (key, caller, body), run in one
// transaction, its written rows published once it commits; a refusal answers
// {"error": {"code", "message"}} with its status.
class FunctionService {
public:
    FunctionService(ServerContext &context, Mailer &mailer);
    ~FunctionService();
    QCoro::Task<HttpResponse> handle(HttpRequest request);

    using Handler = std::function<FunctionReply(FunctionCall &)>;
    // A function that waits for an outside service. Other requests are served while it
    // waits, so it runs in no transaction: each of its writes commits on its own.
    using WaitingHandler = std::function<QCoro::Task<FunctionReply>(FunctionCall &)>;
    // Work a function does before its transaction: other requests are served meanwhile.
    using Preparation = std::function<QCoro::Task<>(FunctionCall &)>;
    struct Function {
        Handler handler; // runs in one transaction
        bool needsUser = true;
        bool rateLimited = false; // per client address
        WaitingHandler waiting; // instead of handler
        // Concurrent calls commit together (see GroupCommit): for calls that only add
        // rows, where one fsync for many is most of the saving.
        bool grouped = false;
        Preparation prepare; // before handler, when set
    };

private:
    ServerContext &m_context;
    Mailer &m_mailer;
    QHash<QString, Function> m_functions;
    std::unique_ptr<RateLimiter> m_limiter;
    // On SQLite only: PostgreSQL's calls lock their restaurant's row, and a group would
    // hold those locks across calls, where two server processes' groups could deadlock.
    std::unique_ptr<GroupCommit> m_group;
};

// Every function of the server, by name.
QHash<QString, FunctionService::Function> allFunctions();

} // namespace orvenna::server
