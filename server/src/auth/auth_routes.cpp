// AuthService: the routing table of /auth/v1, and the dispatch through it.
#include "auth/auth_errors.h"
#include "auth/auth_service.h"
#include "http/http_server.h"

namespace orvenna::server {

using namespace Qt::StringLiterals;

const QHash<QString, AuthService::Route> &AuthService::routes()
{
    static const QHash<QString, Route> table{
        {u"GET /verify"_s, {.handler = &AuthService::verifyLink, .fromBrowser = true}},
        {u"GET /recover-page"_s, {.handler = &AuthService::recoverPage, .fromBrowser = true}},
        {u"POST /recover-page"_s, {.handler = &AuthService::recoverPageSubmit, .fromBrowser = true}},
        {u"GET /authorize"_s, {.handler = &AuthService::authorize, .fromBrowser = true}},
        // The one endpoint that waits for another service.
        {u"GET /callback"_s, {.handler = &AuthService::providerCallback, .fromBrowser = true}},
        {u"POST /signup"_s, {&AuthService::signup}},
        {u"POST /token"_s, {&AuthService::token}},
        {u"POST /verify"_s, {&AuthService::verify}},
        {u"POST /resend"_s, {&AuthService::resend}},
        {u"POST /recover"_s, {&AuthService::recover}},
        {u"POST /otp"_s, {&AuthService::sendCode}},
        {u"POST /logout"_s, {&AuthService::logout}},
        {u"GET /user"_s, {&AuthService::getUser}},
        {u"PUT /user"_s, {&AuthService::updateUser}},
        {u"GET /settings"_s, {&AuthService::settingsReply}},
        {u"GET /health"_s, {&AuthService::health}},
    };
    return table;
}

QCoro::Task<HttpResponse> AuthService::dispatch(const HttpRequest &request, const QString &endpoint)
{
    const auto found = routes().constFind(QString::fromLatin1(request.method) + u' ' + endpoint);
    const bool known = found != routes().cend();
    // Whether an endpoint exists is told only to a caller with the key.
    if (!(known && found->fromBrowser) && !hasValidApiKey(request, m_context.settings.publishableKey))
        throw AuthError(401, u"no_authorization"_s, u"No API key found in request"_s);
    if (!known)
        throw AuthError(404, u"not_found"_s, u"Not found"_s);
    if (const auto *answer = std::get_if<Answer>(&found->handler))
        co_return (this->**answer)(request);
    co_return co_await (this->*std::get<AwaitedAnswer>(found->handler))(request);
}

} // namespace orvenna::server
