#pragma once

#include "functions/function_call.h"
#include "http/http_message.h"
#include "server_context.h"
#include "store/reader_pool.h"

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
    FunctionService(ServerContext &context, Mailer &mailer, ReaderPool &readers);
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
        Preparation prepare; // before handler, when set
        // Where the handler runs. On the serving thread it may use what lives there
        // (sessions, sign-in limits, mail); on the writer's or a reader's thread it
        // touches only its rows and the call.
        enum class Thread { serving, writer, reader } thread = Thread::serving;
        // On the writer: concurrent calls may commit together, for calls that only add
        // rows, where one fsync for many is most of the saving.
        bool grouped = false;
    };

private:
    QCoro::Task<HttpResponse> runElsewhere(const QString &name, const Function &function, const HttpRequest &request,
        const Caller &caller, QJsonObject body);

    ServerContext &m_context;
    Mailer &m_mailer;
    ReaderPool &m_readers;
    QHash<QString, Function> m_functions;
    std::unique_ptr<RateLimiter> m_limiter;
};

// Every function of the server, by name.
QHash<QString, FunctionService::Function> allFunctions();

} // namespace orvenna::server
