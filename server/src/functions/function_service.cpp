#include "functions/function_service.h"

#include "auth/rate_limiter.h"
#include "functions/function_failure.h"
#include "http/http_server.h"
#include "rest/json_body.h"

#include <QCoro/QCoroFuture>
#include <QJsonDocument>

#include <optional>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

HttpResponse errorReply(int status, const QString &code, const QString &message)
{
    return HttpResponse::json(
        status, QJsonObject{{u"error"_s, QJsonObject{{u"code"_s, code}, {u"message"_s, message}}}});
}

FunctionReply runInTransaction(Database &db, const FunctionService::Function &function, FunctionCall &call)
{
    Transaction transaction(db);
    FunctionReply reply = function.handler(call);
    transaction.commit();
    return reply;
}

// The reply to the failure that ended a call of the function `name`.
HttpResponse failureReply(const QString &name, std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const FunctionFailure &failure) {
        return errorReply(failure.status(), failure.code(), failure.message());
    } catch (const SqlError &error) {
        qWarning(
            "orvenna-server: function %s failed in the database (%s)", qPrintable(name), qPrintable(error.sqlState()));
        if (error.sqlState() == u"23505")
            return errorReply(409, u"CONFLICT"_s, u"Operazione in conflitto con un'altra: riprova."_s);
        return errorReply(500, u"DB_ERROR"_s, u"Errore del database. Riprova tra poco."_s);
    } catch (const std::exception &error) {
        qWarning("orvenna-server: function %s failed (%s)", qPrintable(name), error.what());
        return errorReply(500, u"INTERNAL_ERROR"_s, u"Errore interno del server. Riprova tra poco."_s);
    }
}

HttpResponse tooManyWaiting()
{
    return errorReply(429, u"RATE_LIMITED"_s, u"Troppe richieste in attesa: attendi le risposte e riprova."_s);
}

} // namespace

FunctionService::FunctionService(ServerContext &context, Mailer &mailer, ReaderPool &readers)
    : m_context(context)
    , m_mailer(mailer)
    , m_readers(readers)
    , m_functions(allFunctions())
    ,
    // Registration and joining work without an account: a burst of 100 per client
    // address, then one every 6 seconds.
    m_limiter(std::make_unique<RateLimiter>(100, 6))
{
}

FunctionService::~FunctionService() = default;

QCoro::Task<HttpResponse> FunctionService::handle(HttpRequest request)
{
    if (!hasValidApiKey(request, m_context.settings.publishableKey))
        co_return errorReply(401, u"UNAUTHORIZED"_s, u"Chiave API mancante o non valida."_s);
    const QString name = request.path.section(u'/', 3);
    const auto found = m_functions.constFind(name);
    if (found == m_functions.cend())
        co_return errorReply(404, u"NOT_FOUND"_s, u"Funzione inesistente."_s);
    if (request.method != "POST")
        co_return errorReply(405, u"METHOD_NOT_ALLOWED"_s, u"Usa POST."_s);
    const Function function = found.value();

    // A token that is not good (bad, expired, or of an ended session) is refused even
    // where nobody may call: it is never quietly taken for nobody. Functions create
    // restaurants, invitations and members, so the session is looked up afresh.
    const CallerOutcome identified = identifyCaller(request, m_context, LiveSessions::Check::fresh);
    if (identified.problem != CallerProblem::none || (function.needsUser && !identified.caller.signedIn()))
        co_return errorReply(401, u"UNAUTHORIZED"_s, u"Sessione scaduta o non valida. Accedi di nuovo."_s);
    if (function.rateLimited && !m_limiter->take(clientPlace(request.peer)))
        co_return errorReply(429, u"RATE_LIMITED"_s, u"Troppe richieste: attendi un minuto e riprova."_s);

    QJsonObject body;
    if (!request.body.trimmed().isEmpty()) {
        const std::optional<QJsonDocument> document = readJsonBody(request.body);
        if (!document || !document->isObject())
            co_return errorReply(
                400, u"VALIDATION_ERROR"_s, u"Il corpo della richiesta deve essere un oggetto JSON."_s);
        body = document->object();
    }

    if (function.thread != Function::Thread::serving)
        co_return co_await runElsewhere(name, function, request, identified.caller, std::move(body));

    FunctionCall call{m_context, m_mailer, request, identified.caller, body, RowWriter(m_context.db, m_context.schema)};
    try {
        FunctionReply reply;
        if (function.prepare)
            co_await function.prepare(call);
        if (function.waiting)
            reply = co_await function.waiting(call);
        else
            reply = runInTransaction(m_context.db, function, call);
        m_context.bus.publishAll(call.rows.changes());
        co_return HttpResponse::json(reply.status, reply.body);
    } catch (...) {
        co_return failureReply(name, std::current_exception());
    }
}

QCoro::Task<HttpResponse> FunctionService::runElsewhere(
    const QString &name, const Function &function, const HttpRequest &request, const Caller &caller, QJsonObject body)
{
    // The call lives in this frame, which waits for the other thread to be done with it.
    const auto handled = [this, &function, &request, &caller, &body](Database &db) {
        FunctionCall call{m_context, m_mailer, request, caller, body, RowWriter(db, m_context.schema)};
        const FunctionReply reply = function.handler(call);
        return Written<HttpResponse>{HttpResponse::json(reply.status, reply.body),
            [&bus = m_context.bus, changes = call.rows.changes()] { bus.publishAll(changes); }};
    };
    const auto failed = [name](std::exception_ptr failure) { return failureReply(name, failure); };
    const QString turn = turnOf(caller, request.peer);
    std::optional<QFuture<HttpResponse>> running;
    if (function.thread == Function::Thread::reader) {
        running = m_readers.submit<HttpResponse>(turn, [&handled, &failed](Database &db) {
            try {
                Transaction snapshot(db, Transaction::Kind::snapshot);
                return handled(db).value;
            } catch (...) {
                return failed(std::current_exception());
            }
        });
    } else if (function.grouped) {
        running = m_context.writes.submitGrouped<HttpResponse>(turn, handled, failed);
    } else {
        running = m_context.writes.submit<HttpResponse>(
            turn,
            [&handled](WriteTurn &writer) {
                Transaction transaction(writer.db);
                Written<HttpResponse> written = handled(writer.db);
                transaction.commit();
                return written;
            },
            failed);
    }
    if (!running)
        co_return tooManyWaiting();
    co_return co_await *running;
}

} // namespace orvenna::server
