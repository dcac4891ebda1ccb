#pragma once

#include "functions/function_call.h"
#include "http/http_message.h"
#include "server_context.h"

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
    HttpResponse handle(const HttpRequest &request);

    using Handler = std::function<FunctionReply(FunctionCall &)>;
    struct Function {
        Handler handler;
        bool needsUser = true;
        bool rateLimited = false; // per client address
        bool transactional = true; // false only for calls that write nothing
    };

private:
    ServerContext &m_context;
    Mailer &m_mailer;
    QHash<QString, Function> m_functions;
    std::unique_ptr<RateLimiter> m_limiter;
};

// Every function of the server, by name.
QHash<QString, FunctionService::Function> allFunctions();

} // namespace orvenna::server
