#include "functions/function_service.h"

#include "auth/rate_limiter.h"
#include "functions/function_failure.h"
#include "http/http_server.h"
#include "rest/json_body.h"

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

} // namespace

FunctionService::FunctionService(ServerContext &context, Mailer &mailer)
    : m_context(context)
    , m_mailer(mailer)
    , m_functions(allFunctions())
    ,
    // Registration and joining work without an account: a burst of 100 per client
    // address, then one every 6 seconds.
    m_limiter(std::make_unique<RateLimiter>(100, 6))
{
    if (context.db.dialect() == Dialect::sqlite)
        m_group = std::make_unique<GroupCommit>(context.db, context.bus);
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

    FunctionCall call{m_context, m_mailer, request, identified.caller, body, RowWriter(m_context.db, m_context.schema)};
    HttpResponse response;
    try {
        FunctionReply reply;
        if (function.prepare)
            co_await function.prepare(call);
        if (function.grouped && m_group) {
            // The group publishes the changes once it committed.
            co_await m_group->run([&] {
                reply = function.handler(call);
                return call.rows.changes();
            });
        } else {
            if (function.waiting)
                reply = co_await function.waiting(call);
            else
                reply = runInTransaction(m_context.db, function, call);
            for (const RowChange &change : call.rows.changes())
                m_context.bus.publish(change);
        }
        response = HttpResponse::json(reply.status, reply.body);
    } catch (const FunctionFailure &failure) {
        response = errorReply(failure.status(), failure.code(), failure.message());
    } catch (const SqlError &error) {
        qWarning(
            "orvenna-server: function %s failed in the database (%s)", qPrintable(name), qPrintable(error.sqlState()));
        if (error.sqlState() == u"23505")
            response = errorReply(409, u"CONFLICT"_s, u"Operazione in conflitto con un'altra: riprova."_s);
        else
            response = errorReply(500, u"DB_ERROR"_s, u"Errore del database. Riprova tra poco."_s);
    }
    co_return response;
}

} // namespace orvenna::server
