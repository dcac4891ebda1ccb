#include "auth/auth_service.h"

#include "auth/auth_errors.h"
#include "auth/auth_http.h"
#include "auth/google_sign_in.h"
#include "auth/pkce.h"
#include "auth/redirect_allow_list.h"
#include "http/http_server.h"
#include "mail/mailer.h"

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

AuthError invalidCredentials()
{
    return AuthError(400, u"invalid_credentials"_s, u"Invalid login credentials"_s);
}

} // namespace

AuthService::AuthService(ServerContext &context, Mailer &mailer)
    : m_context(context)
    , m_mailer(mailer)
    , m_sessions(context)
    , m_flows(context.db)
    , m_codes(context.db)
{
}

QCoro::Task<HttpResponse> AuthService::handle(HttpRequest request)
{
    const QString endpoint = request.path.mid(qsizetype(std::char_traits<char>::length("/auth/v1")));
    HttpResponse response;
    try {
        response = co_await dispatch(request, endpoint);
    } catch (const AuthError &error) {
        response = authErrorResponse(request, error);
    }
    co_return response;
}

// ---- shared helpers -------------------------------------------------------------

void AuthService::takeOrRefuse(RateLimiter &limiter, const QString &key)
{
    if (!limiter.take(key))
        throw AuthError(429, u"over_request_rate_limit"_s, u"Request rate limit reached"_s);
}

void AuthService::takeMailQuota(const QString &place, const QString &email)
{
    // Counted for every address asked about, known or not, so the limit tells nothing.
    const QString pair = place + u'\n' + email;
    const bool ownPlace = m_context.signIns.isKnownPlace(place, email);
    if (!m_mailsByPlaceAndEmail.wouldAllow(pair) || !m_mailsByPlaceAndEmailHourly.wouldAllow(pair)
        || (!ownPlace && !m_mailsByEmailHourly.wouldAllow(email)))
        throw AuthError(429, u"over_email_send_rate_limit"_s, u"Email rate limit exceeded"_s);
    m_mailsByPlaceAndEmail.take(pair);
    m_mailsByPlaceAndEmailHourly.take(pair);
    m_mailsByEmailHourly.take(email);
}

QCoro::Task<QByteArray> AuthService::passwordHash(const HttpRequest &request, const QString &password)
{
    try {
        co_return co_await m_context.passwords.hash(clientPlace(request.peer), password);
    } catch (const PasswordWork::Busy &) {
        throw AuthError(429, u"over_request_rate_limit"_s, u"Request rate limit reached"_s);
    }
}

void AuthService::publish(const QList<RowChange> &changes)
{
    m_context.bus.publishAll(changes);
}

QString AuthService::checkedRedirect(const QString &redirectTo) const
{
    if (redirectTo.isEmpty() || redirectAllowed(redirectTo, m_context.settings.redirectAllowList))
        return redirectTo;
    throw AuthError(400, u"validation_failed"_s, u"redirect_to is not an allowed address"_s);
}

AuthService::SignedIn AuthService::requireUser(const HttpRequest &request)
{
    // The account's own endpoints change it, so its session is looked up afresh.
    const CallerOutcome outcome = identifyCaller(request, m_context, LiveSessions::Check::fresh);
    if (outcome.problem == CallerProblem::badToken)
        throw AuthError(403, u"bad_jwt"_s, u"invalid JWT: unable to parse or verify signature"_s);
    if (outcome.problem == CallerProblem::sessionEnded)
        throw AuthError(403, u"session_not_found"_s, u"Session from session_id claim in JWT does not exist"_s);
    if (!outcome.caller.signedIn())
        throw AuthError(401, u"no_authorization"_s, u"This endpoint requires a valid Bearer token"_s);
    std::optional<UserRecord> user = findUserById(m_context.db, outcome.caller.userId);
    if (!user)
        throw AuthError(403, u"user_not_found"_s, u"User from sub claim in JWT does not exist"_s);
    return {outcome.caller, *user};
}

HttpResponse AuthService::finishBrowserSignIn(
    const UserRecord &user, const QString &flowId, bool pkce, const QString &redirectTo, const QString &type)
{
    if (pkce)
        return redirectResponse(
            urlWithParams(redirectTo, {{u"code"_s, QString::fromLatin1(m_flows.issueAuthCode(flowId, user.id))}}));
    const QJsonObject session = m_sessions.start(user);
    return redirectResponse(urlWithParams(redirectTo,
        {{u"access_token"_s, session.value(u"access_token"_s).toString()},
            {u"expires_at"_s, QString::number(qint64(session.value(u"expires_at"_s).toDouble()))},
            {u"expires_in"_s, QString::number(qint64(session.value(u"expires_in"_s).toDouble()))},
            {u"refresh_token"_s, session.value(u"refresh_token"_s).toString()}, {u"token_type"_s, u"bearer"_s},
            {u"type"_s, type}},
        true));
}

// ---- sign-up and tokens ------------------------------------------------------------

QCoro::Task<HttpResponse> AuthService::signup(const HttpRequest &request)
{
    const QJsonObject body = jsonBody(request);
    takeOrRefuse(m_requestsByClient, clientPlace(request.peer));
    const std::optional<PkceChallenge> pkce = readPkceChallenge(
        body.value(u"code_challenge"_s).toString(), body.value(u"code_challenge_method"_s).toString());
    const QString redirectTo = checkedRedirect(request.queryValue(u"redirect_to"));
    const QString email = normalizeEmail(body.value(u"email"_s).toString());
    if (email.isEmpty())
        throw AuthError(400, u"validation_failed"_s, u"To signup, please provide your email"_s);
    const QString password = body.value(u"password"_s).toString();
    const QJsonObject metadata = body.value(u"data"_s).toObject();
    const bool confirmationRequired = m_context.settings.emailConfirmation;
    requireNewAccount(email, password);
    if (confirmationRequired) {
        // A taken address is refused before it can use up that address's e-mail quota.
        if (findUserByEmail(m_context.db, email))
            throw AuthError(422, u"user_already_exists"_s, u"User already registered"_s);
        takeMailQuota(clientPlace(request.peer), email);
    }
    const QByteArray hash = co_await passwordHash(request, password);

    QList<RowChange> changes;
    const QString userId = createUser(m_context.db, email, hash, !confirmationRequired, metadata, &changes);
    publish(changes);
    const std::optional<UserRecord> user = findUserById(m_context.db, userId);
    if (!user)
        throw std::runtime_error("the new account vanished");
    if (!confirmationRequired)
        co_return HttpResponse::json(200, m_sessions.start(*user));
    sendSignupMail(*user, pkce, redirectTo);
    co_return HttpResponse::json(200, userJson(*user));
}

QCoro::Task<HttpResponse> AuthService::token(const HttpRequest &request)
{
    const QJsonObject body = jsonBody(request);
    takeOrRefuse(m_requestsByClient, clientPlace(request.peer));
    const QString grant = request.queryValue(u"grant_type");
    if (grant == u"password")
        co_return co_await passwordGrant(request, body);
    if (grant == u"refresh_token")
        co_return HttpResponse::json(200, m_sessions.refresh(body.value(u"refresh_token"_s).toString().toUtf8()));
    if (grant == u"pkce")
        co_return pkceGrant(body);
    throw AuthError(400, u"validation_failed"_s, u"unsupported_grant_type"_s);
}

QCoro::Task<HttpResponse> AuthService::passwordGrant(const HttpRequest &request, const QJsonObject &body)
{
    const QString email = normalizeEmail(body.value(u"email"_s).toString());
    const QString password = body.value(u"password"_s).toString();
    if (email.isEmpty() || password.isEmpty())
        throw invalidCredentials();
    const QString place = clientPlace(request.peer);
    if (!m_context.signIns.allows(place, email))
        throw AuthError(429, u"over_request_rate_limit"_s, u"Request rate limit reached"_s);
    const QByteArray stored = [&] {
        const std::optional<UserRecord> found = findUserByEmail(m_context.db, email);
        return found ? found->passwordHash : QByteArray();
    }();
    bool matches = false;
    try {
        matches = co_await m_context.passwords.verify(place, stored, password);
    } catch (const PasswordWork::Busy &) {
        throw AuthError(429, u"over_request_rate_limit"_s, u"Request rate limit reached"_s);
    }
    // The account is read again: it may have changed while the password was checked.
    const std::optional<UserRecord> user = findUserByEmail(m_context.db, email);
    if (!matches || !user || user->passwordHash != stored) {
        m_context.signIns.recordFailure(place, email);
        throw invalidCredentials();
    }
    if (!user->confirmed())
        throw AuthError(400, u"email_not_confirmed"_s, u"Email not confirmed"_s);
    m_context.signIns.recordSuccess(place, email);
    co_return HttpResponse::json(200, m_sessions.start(*user));
}

HttpResponse AuthService::pkceGrant(const QJsonObject &body)
{
    const QString authCode = body.value(u"auth_code"_s).toString();
    const QString verifier = body.value(u"code_verifier"_s).toString();
    if (authCode.isEmpty() || verifier.isEmpty())
        throw AuthError(
            400, u"validation_failed"_s, u"invalid request: both auth code and code verifier should be non-empty"_s);
    Transaction transaction(m_context.db);
    const std::optional<FlowStates::Flow> flow = m_flows.authCodeFlow(authCode);
    if (!flow)
        throw AuthError(404, u"flow_state_not_found"_s, u"invalid flow state, no valid flow state found"_s);
    if (!pkceVerifierMatches(flow->pkce, verifier))
        throw AuthError(400, u"bad_code_verifier"_s, u"code challenge does not match previously saved code verifier"_s);
    // An auth code is good for one sign-in only.
    m_flows.remove(flow->id);
    transaction.commit();
    const std::optional<UserRecord> user = findUserById(m_context.db, flow->userId);
    if (!user)
        throw AuthError(404, u"user_not_found"_s, u"User not found"_s);
    return HttpResponse::json(200, m_sessions.start(*user));
}

// ---- the signed-in user ------------------------------------------------------------

HttpResponse AuthService::logout(const HttpRequest &request)
{
    const SignedIn signedIn = requireUser(request);
    const QString scope = request.queryValue(u"scope");
    LogoutScope which = LogoutScope::global;
    if (scope == u"local")
        which = LogoutScope::local;
    else if (scope == u"others")
        which = LogoutScope::others;
    else if (!scope.isEmpty() && scope != u"global")
        throw AuthError(400, u"validation_failed"_s, u"Unsupported logout scope \"%1\""_s.arg(scope));
    m_sessions.end(signedIn.user.id, signedIn.caller.sessionId, which);
    return HttpResponse::noContent(204);
}

HttpResponse AuthService::getUser(const HttpRequest &request)
{
    return HttpResponse::json(200, userJson(requireUser(request).user));
}

QCoro::Task<HttpResponse> AuthService::updateUser(const HttpRequest &request)
{
    const QJsonObject body = jsonBody(request);
    SignedIn signedIn = requireUser(request);
    if (body.contains(u"email"_s) && normalizeEmail(body.value(u"email"_s).toString()) != signedIn.user.email)
        throw AuthError(422, u"validation_failed"_s, u"Changing the email address is not supported"_s);
    QByteArray newHash;
    if (body.contains(u"password"_s)) {
        const QString password = body.value(u"password"_s).toString();
        requireStrongPassword(password);
        newHash = co_await passwordHash(request, password);
        // The session may have ended, or the account gone, while the hash was worked out.
        signedIn = requireUser(request);
    }
    const UserRecord &user = signedIn.user;

    Database &db = m_context.db;
    QList<RowChange> changes;
    Transaction transaction(db);
    if (!newHash.isEmpty())
        setPassword(db, user.id, newHash);
    if (body.value(u"data"_s).isObject()) {
        // Keys are merged; a null value removes its key.
        QJsonObject metadata = user.userMetadata;
        const QJsonObject data = body.value(u"data"_s).toObject();
        for (auto it = data.begin(); it != data.end(); ++it) {
            if (it->isNull())
                metadata.remove(it.key());
            else
                metadata.insert(it.key(), *it);
        }
        setUserMetadata(db, user.id, metadata);
        if (data.contains(u"full_name"_s)) {
            if (const std::optional<RowChange> change = setProfileName(db, user.id, data.value(u"full_name"_s)))
                changes.append(*change);
        }
    }
    transaction.commit();
    publish(changes);
    const std::optional<UserRecord> updated = findUserById(db, user.id);
    co_return HttpResponse::json(200, userJson(updated ? *updated : user));
}

HttpResponse AuthService::settingsReply(const HttpRequest &)
{
    return HttpResponse::json(200,
        QJsonObject{{u"external"_s, QJsonObject{{u"email"_s, true}, {u"google"_s, googleEnabled(m_context.settings)}}},
            {u"disable_signup"_s, false}, {u"mailer_autoconfirm"_s, !m_context.settings.emailConfirmation}});
}

HttpResponse AuthService::health(const HttpRequest &)
{
    return HttpResponse::json(200, QJsonObject{{u"name"_s, u"orvenna-auth"_s}});
}

} // namespace orvenna::server
