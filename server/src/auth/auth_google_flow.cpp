// AuthService: sign-in with Google (authorization code flow, then our own PKCE or
// implicit hand-over to the app).
#include "auth/auth_errors.h"
#include "auth/auth_http.h"
#include "auth/auth_service.h"
#include "auth/google_sign_in.h"
#include "auth/password_hash.h"
#include "auth/pkce.h"
#include "auth/recovery_page.h"
#include "http/http_server.h"

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kProviderRoundTripSeconds = 600;

QString callbackUrl(const ServerSettings &settings)
{
    return settings.externalUrl() + u"/auth/v1/callback"_s;
}

HttpResponse signInFailedPage()
{
    return messagePage(
        400, u"Accesso non riuscito"_s, u"L'accesso con Google non è riuscito o è scaduto. Torna all'app e riprova."_s);
}

} // namespace

HttpResponse AuthService::authorize(const HttpRequest &request)
{
    if (request.queryValue(u"provider") != u"google" || !googleEnabled(m_context.settings))
        throw AuthError(400, u"validation_failed"_s, u"Unsupported provider: provider is not enabled"_s);
    takeOrRefuse(m_requestsByClient, clientPlace(request.peer));
    const QString redirectTo = checkedRedirect(request.queryValue(u"redirect_to"));
    if (redirectTo.isEmpty())
        throw AuthError(400, u"validation_failed"_s, u"redirect_to is required"_s);
    const std::optional<PkceChallenge> pkce
        = readPkceChallenge(request.queryValue(u"code_challenge"), request.queryValue(u"code_challenge_method"));

    const QByteArray state = randomToken(32);
    m_flows.startProviderFlow(u"google"_s, pkce, redirectTo, state, kProviderRoundTripSeconds);
    return redirectResponse(
        googleAuthorizeUrl(m_context.settings, QString::fromLatin1(state), callbackUrl(m_context.settings)));
}

QCoro::Task<HttpResponse> AuthService::providerCallback(const HttpRequest &request)
{
    takeOrRefuse(m_requestsByClient, clientPlace(request.peer));
    const QString state = request.queryValue(u"state");
    if (state.isEmpty() || !googleEnabled(m_context.settings))
        co_return signInFailedPage();
    const std::optional<FlowStates::Flow> flow = m_flows.providerFlow(u"google"_s, state);
    if (!flow)
        co_return signInFailedPage();
    const QString flowId = flow->id;
    const bool pkce = !flow->pkce.challenge.isEmpty();
    const QString redirectTo = flow->redirectTo;
    const auto fail = [&](const QString &description) {
        m_flows.remove(flowId);
        return redirectResponse(urlWithParams(
            redirectTo, {{u"error"_s, u"access_denied"_s}, {u"error_description"_s, description}}, !pkce));
    };
    if (!request.queryValue(u"error").isEmpty() || request.queryValue(u"code").isEmpty())
        co_return fail(u"Sign-in with Google was cancelled or refused"_s);

    // The state is spent before Google is asked, so a second arrival of the same
    // callback meanwhile finds no round trip to finish.
    m_flows.spendProviderState(flowId);
    QString problem;
    const std::optional<GoogleProfile> profile = co_await fetchGoogleProfile(
        m_context.outside, m_context.settings, request.queryValue(u"code"), callbackUrl(m_context.settings), &problem);
    if (!profile) {
        qWarning("orvenna-server: Google sign-in failed: %s", qPrintable(problem));
        co_return fail(u"Could not read the Google account"_s);
    }
    if (!profile->emailVerified)
        co_return fail(u"The Google account's email address is not verified"_s);

    Database &db = m_context.db;
    std::optional<UserRecord> user = findUserByEmail(db, profile->email);
    if (!user) {
        const QJsonObject metadata{{u"full_name"_s, profile->name}, {u"name"_s, profile->name},
            {u"avatar_url"_s, profile->picture}, {u"provider_id"_s, profile->subject},
            {u"email"_s, normalizeEmail(profile->email)}, {u"email_verified"_s, true}};
        QList<RowChange> changes;
        createUser(db, profile->email, {}, true, metadata, &changes, u"google"_s);
        publish(changes);
        user = findUserByEmail(db, profile->email);
    } else {
        // Google vouches for the address, so an existing account of it is the same person.
        linkProvider(db, *user, u"google"_s);
        user = findUserById(db, user->id);
    }
    if (!user)
        co_return fail(u"The account could not be created"_s);
    if (!pkce)
        m_flows.remove(flowId);
    co_return finishBrowserSignIn(*user, flowId, pkce, redirectTo, u"signup"_s);
}

} // namespace orvenna::server
