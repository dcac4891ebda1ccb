#include "core/supabase/supabase_client.h"

#include "core/errors/backend_errors.h"
#include "core/supabase/pkce.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QUrlQuery>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

const QByteArray kApiVersion = "2024-01-01";
const QByteArray kObjectAccept = "application/vnd.pgrst.object+json";

QJsonValue decodedBody(const QByteArray &body, const QByteArray &contentType)
{
    if (contentType.contains("json")) {
        const QJsonDocument document = QJsonDocument::fromJson(body);
        if (document.isObject())
            return document.object();
        if (document.isArray())
            return document.array();
    }
    return QString::fromUtf8(body);
}

QJsonObject objectOf(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object();
}

// A data-API reply that is not the JSON the data API sends (a captive portal's sign-in
// page, a proxy's notice) is a failure, never an empty result.
QJsonDocument dataApiDocument(const QByteArray &body, bool list)
{
    QJsonParseError parsing;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parsing);
    if (parsing.error == QJsonParseError::NoError && (list ? document.isArray() : document.isObject()))
        return document;
    throw DataApiError(u"INVALID_REPLY"_s,
        u"Risposta non valida dal server. Se la rete chiede un accesso dal browser, completalo e riprova."_s,
        u"expected a JSON %1, got: %2"_s.arg(list ? u"list"_s : u"object"_s,
            QString::fromUtf8(body.left(120)).simplified()));
}

QJsonArray rowsOf(const QByteArray &body)
{
    return dataApiDocument(body, true).array();
}

QJsonObject rowOf(const QByteArray &body)
{
    return dataApiDocument(body, false).object();
}

AuthError authErrorOf(int status, const QByteArray &body)
{
    const QJsonObject answer = objectOf(body);
    return AuthError(answer.value(u"message"_s).toString(answer.value(u"msg"_s).toString()), status);
}

// A base address with exactly one "/" at the end of its path, so that relative
// endpoints resolve below it whether or not it was configured with a slash.
QUrl normalizedBase(QUrl url)
{
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + u'/');
    return url;
}

// The parameters of a callback link: its query and its fragment (implicit redirects
// put the tokens after "#").
QUrlQuery callbackParameters(const QUrl &link)
{
    QUrlQuery parameters(link.query());
    for (const auto &[key, value] : QUrlQuery(link.fragment()).queryItems(QUrl::FullyDecoded))
        parameters.addQueryItem(key, value);
    return parameters;
}

} // namespace

SupabaseClient::SupabaseClient(QUrl baseUrl, QString publishableKey, SessionStore &store, QObject *parent)
    : QObject(parent)
    , m_baseUrl(normalizedBase(std::move(baseUrl)))
    , m_publishableKey(std::move(publishableKey))
    , m_store(store)
{
    m_network.setTransferTimeout(int(defaultTransferTimeout.count()));
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { refreshOnTimer(); });
}

void SupabaseClient::setTransferTimeout(std::chrono::milliseconds timeout)
{
    m_network.setTransferTimeout(int(timeout.count()));
}

QString SupabaseClient::storageKey() const
{
    return u"sb-%1-auth-token"_s.arg(m_baseUrl.host().section(u'.', 0, 0));
}

std::optional<AuthUser> SupabaseClient::currentUser() const
{
    if (!m_session)
        return std::nullopt;
    return m_session->user;
}

void SupabaseClient::setSession(std::optional<AuthSession> session, AuthEvent event)
{
    m_session = std::move(session);
    if (m_session)
        m_store.save(storageKey(), QJsonDocument(m_session->toJson()).toJson(QJsonDocument::Compact));
    else
        m_store.remove(storageKey());
    scheduleRefresh();
    emit authStateChanged(event);
}

void SupabaseClient::scheduleRefresh()
{
    if (!m_session) {
        m_refreshTimer.stop();
        return;
    }
    const qint64 due = m_session->expiresAt - m_session->refreshMargin() - QDateTime::currentSecsSinceEpoch();
    m_refreshTimer.start(std::chrono::seconds(std::clamp<qint64>(due, 0, 24 * 3600)));
}

QCoro::Task<> SupabaseClient::refreshOnTimer()
{
    if (!m_session)
        co_return;
    try {
        co_await refreshSession();
    } catch (const std::exception &) {
        // refreshSession has signed out or armed the next attempt.
    }
}

bool SupabaseClient::endsSession(const AuthError &error)
{
    // The auth service refuses a spent, unknown or revoked token with 400 (as it does
    // every grant it will never accept), a bad or expired access token with 401 or 403.
    return error.status() == 400 || error.status() == 401 || error.status() == 403;
}

void SupabaseClient::noteReply(int status)
{
    const bool reached = status != 0 && status < 500 && status != 429;
    if (reached == m_reachable)
        return;
    m_reachable = reached;
    emit backendReachableChanged(reached);
}

QCoro::Task<> SupabaseClient::restoreSession()
{
    std::optional<AuthSession> restored;
    if (const std::optional<QByteArray> stored = co_await m_store.load(storageKey())) {
        try {
            restored = AuthSession::fromReply(objectOf(*stored), QDateTime::currentSecsSinceEpoch());
        } catch (const std::exception &) {
            // A damaged stored session is as good as none.
            qWarning("Sessione salvata illeggibile: scartata, serve un nuovo accesso.");
        }
    }
    if (restored) {
        // A backend that does not answer must not hold up the start for long.
        const auto usualTimeout = qScopeGuard([this, timeout = m_network.transferTimeout()] {
            m_network.setTransferTimeout(timeout);
        });
        m_network.setTransferTimeout(int(restoreCheckTimeout.count()));
        try {
            if (restored->expiresSoon(QDateTime::currentSecsSinceEpoch())) {
                const QJsonObject grant{{u"refresh_token"_s, restored->refreshToken}};
                restored = co_await tokenGrant(u"refresh_token"_s, grant);
            } else {
                restored->user = co_await fetchUser(restored->accessToken);
            }
        } catch (const AuthError &error) {
            // Revoked, expired or its user deleted; a server that failed to tell keeps it.
            if (endsSession(error)) {
                qWarning("Sessione salvata rifiutata dal server (%s): serve un nuovo accesso.",
                    qUtf8Printable(error.message()));
                restored.reset();
            }
        } catch (const TransportError &) {
            // Unchecked for lack of connection: kept, the calls will tell.
        }
    }
    setSession(restored, AuthEvent::initialSession);
}

QCoro::Task<SupabaseClient::RawReply> SupabaseClient::send(QNetworkRequest request, QByteArray method, QByteArray body)
{
    request.setRawHeader("apikey", m_publishableKey.toUtf8());
    if (!body.isEmpty() && !request.hasRawHeader("Content-Type"))
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *reply = m_network.sendCustomRequest(request, method, body);
    co_await reply;
    RawReply raw;
    raw.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    raw.body = reply->readAll();
    raw.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    raw.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    raw.relayError = reply->rawHeader("x-relay-error") == "true";
    if (raw.status == 0)
        raw.transportError = reply->errorString();
    reply->deleteLater();
    noteReply(raw.status);
    co_return raw;
}

QCoro::Task<QByteArray> SupabaseClient::bearer(bool forFunctions)
{
    if (!m_session)
        co_return forFunctions ? QByteArray() : "Bearer " + m_publishableKey.toUtf8();
    int unreachableStatus = -1;
    QString reason;
    try {
        co_await ensureFreshSession();
    } catch (const AuthError &error) {
        if (!m_session)
            throw; // the session is over
        unreachableStatus = error.status();
        reason = error.message();
    } catch (const TransportError &error) {
        unreachableStatus = 0;
        reason = error.reason();
    }
    // Signed out by another call meanwhile: the call goes out as a signed-out one would.
    if (!m_session)
        co_return forFunctions ? QByteArray() : "Bearer " + m_publishableKey.toUtf8();
    // A refresh that failed for a passing reason: the current token serves while it
    // lasts; after that the call fails as the refresh did, as a passing failure.
    if (unreachableStatus >= 0 && m_session->expiresAt <= QDateTime::currentSecsSinceEpoch()) {
        if (forFunctions)
            throw FunctionError(unreachableStatus, reason, {});
        throw TransportError(reason);
    }
    co_return "Bearer " + m_session->accessToken.toUtf8();
}

QCoro::Task<> SupabaseClient::ensureFreshSession()
{
    if (m_session && m_session->expiresSoon(QDateTime::currentSecsSinceEpoch()))
        co_await refreshSession();
}

QCoro::Task<AuthSession> SupabaseClient::tokenGrant(QString grantType, QJsonObject body)
{
    const QJsonObject answer = co_await authPost(u"token?grant_type="_s + grantType, body);
    std::optional<AuthSession> session = AuthSession::fromReply(answer, QDateTime::currentSecsSinceEpoch());
    if (!session)
        throw AuthError(u"Risposta di accesso non valida."_s, 200);
    co_return *session;
}

QCoro::Task<AuthSession> SupabaseClient::signInWithPassword(QString email, QString password)
{
    // Built beforehand: g++ 12 miscompiles braced temporaries inside co_await.
    const QJsonObject credentials{{u"email"_s, email}, {u"password"_s, password}};
    const AuthSession session = co_await tokenGrant(u"password"_s, credentials);
    setSession(session, AuthEvent::signedIn);
    co_return session;
}

QCoro::Task<AuthSession> SupabaseClient::refreshSession()
{
    if (m_refreshing) {
        // Another call is refreshing: its outcome is this call's too.
        co_await qCoro(this, &SupabaseClient::refreshSettled);
        if (m_refreshFailure)
            std::rethrow_exception(m_refreshFailure);
        if (!m_session)
            throw AuthError(u"Auth session missing!"_s, 400);
        // A copy: QCoro moves from a non-const lvalue handed to co_return.
        co_return AuthSession(*m_session);
    }
    if (!m_session)
        throw AuthError(u"Auth session missing!"_s, 400);
    m_refreshing = true;
    m_refreshFailure = nullptr;
    const auto settle = qScopeGuard([this] {
        m_refreshing = false;
        emit refreshSettled();
    });
    try {
        const QJsonObject grant{{u"refresh_token"_s, m_session->refreshToken}};
        const AuthSession session = co_await tokenGrant(u"refresh_token"_s, grant);
        m_refreshBackoff.reset();
        setSession(session, AuthEvent::tokenRefreshed);
        co_return session;
    } catch (const AuthError &error) {
        m_refreshFailure = std::current_exception();
        if (endsSession(error)) {
            // The server says the session is over: nobody is signed in any more.
            setSession(std::nullopt, AuthEvent::signedOut);
            throw;
        }
        m_refreshTimer.start(m_refreshBackoff.next());
        throw;
    } catch (...) {
        m_refreshFailure = std::current_exception();
        if (m_session)
            m_refreshTimer.start(m_refreshBackoff.next());
        throw;
    }
}

QCoro::Task<> SupabaseClient::signOut()
{
    if (!m_session)
        co_return;
    QNetworkRequest request(endpoint(u"auth/v1/logout?scope=local"_s));
    request.setRawHeader("Authorization", "Bearer " + m_session->accessToken.toUtf8());
    request.setRawHeader("X-Supabase-Api-Version", kApiVersion);
    setSession(std::nullopt, AuthEvent::signedOut);
    const RawReply reply = co_await send(request, "POST", {});
    if (reply.status == 0)
        throw TransportError(reply.transportError);
}

QCoro::Task<QJsonObject> SupabaseClient::authPost(QString path, QJsonObject body)
{
    QNetworkRequest request(endpoint(u"auth/v1/"_s + path));
    request.setRawHeader("X-Supabase-Api-Version", kApiVersion);
    const QByteArray payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const RawReply reply = co_await send(request, "POST", payload);
    if (reply.status == 0)
        throw TransportError(reply.transportError);
    if (reply.status < 200 || reply.status > 299)
        throw authErrorOf(reply.status, reply.body);
    co_return objectOf(reply.body);
}

QCoro::Task<AuthSession> SupabaseClient::verifyOtp(QString email, QString token, QString type)
{
    const QJsonObject body{{u"email"_s, email}, {u"token"_s, token}, {u"type"_s, type}};
    const QJsonObject answer = co_await authPost(u"verify"_s, body);
    const std::optional<AuthSession> session = AuthSession::fromReply(answer, QDateTime::currentSecsSinceEpoch());
    if (!session)
        throw AuthError(u"Risposta di verifica non valida."_s, 200);
    setSession(session, type == u"recovery" ? AuthEvent::passwordRecovery : AuthEvent::signedIn);
    co_return *session;
}

QString SupabaseClient::startPkceFlow()
{
    const PkcePair pair = PkcePair::generate();
    m_store.save(QString(codeVerifierKey), pair.verifier.toLatin1());
    return pair.challenge;
}

QCoro::Task<> SupabaseClient::resendSignupCode(QString email)
{
    const QJsonObject body{{u"email"_s, email}, {u"type"_s, u"signup"_s}, {u"code_challenge"_s, startPkceFlow()},
        {u"code_challenge_method"_s, u"s256"_s}};
    co_await authPost(u"resend"_s, body);
}

QCoro::Task<> SupabaseClient::sendPasswordRecovery(QString email)
{
    const QJsonObject body{
        {u"email"_s, email}, {u"code_challenge"_s, startPkceFlow()}, {u"code_challenge_method"_s, u"s256"_s}};
    co_await authPost(u"recover"_s, body);
}

QUrl SupabaseClient::authorizeUrl(const QString &provider, const QString &redirectTo)
{
    QUrl url = endpoint(u"auth/v1/authorize"_s);
    QUrlQuery query;
    query.addQueryItem(u"provider"_s, provider);
    query.addQueryItem(u"redirect_to"_s, redirectTo);
    query.addQueryItem(u"flow_type"_s, u"pkce"_s);
    query.addQueryItem(u"code_challenge"_s, startPkceFlow());
    query.addQueryItem(u"code_challenge_method"_s, u"s256"_s);
    url.setQuery(query);
    return url;
}

QCoro::Task<AuthSession> SupabaseClient::exchangeCodeForSession(QString authCode)
{
    const std::optional<QByteArray> verifier = co_await m_store.load(QString(codeVerifierKey));
    if (!verifier)
        throw AuthError(u"Codice di verifica dell'accesso mancante: riprova ad accedere."_s, 400);
    const QJsonObject body{{u"auth_code"_s, authCode}, {u"code_verifier"_s, QString::fromLatin1(*verifier)}};
    const AuthSession session = co_await tokenGrant(u"pkce"_s, body);
    m_store.remove(QString(codeVerifierKey));
    setSession(session, AuthEvent::signedIn);
    co_return session;
}

bool SupabaseClient::isAuthCallback(const QUrl &link)
{
    const QUrlQuery parameters = callbackParameters(link);
    for (const char *key : {"access_token", "code", "error", "error_code", "error_description"}) {
        if (parameters.hasQueryItem(QString::fromLatin1(key)))
            return true;
    }
    return false;
}

QCoro::Task<AuthUser> SupabaseClient::fetchUser(QString accessToken)
{
    QNetworkRequest request(endpoint(u"auth/v1/user"_s));
    request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    request.setRawHeader("X-Supabase-Api-Version", kApiVersion);
    const RawReply reply = co_await send(request, "GET", {});
    if (reply.status == 0)
        throw TransportError(reply.transportError);
    if (reply.status != 200)
        throw authErrorOf(reply.status, reply.body);
    co_return AuthUser::fromMap(objectOf(reply.body));
}

QCoro::Task<> SupabaseClient::completeSignInFromLink(QUrl link)
{
    try {
        co_await completeSignInFromLinkOrThrow(link);
    } catch (const AuthError &error) {
        emit authFailed(error.message(), error.status());
        throw;
    } catch (const TransportError &error) {
        emit authFailed(error.reason(), 0);
        throw;
    }
}

QCoro::Task<> SupabaseClient::completeSignInFromLinkOrThrow(QUrl link)
{
    const QUrlQuery parameters = callbackParameters(link);
    const auto parameter = [&](const QString &key) { return parameters.queryItemValue(key, QUrl::FullyDecoded); };
    if (parameters.hasQueryItem(u"error"_s) || parameters.hasQueryItem(u"error_code"_s)
        || parameters.hasQueryItem(u"error_description"_s)) {
        const QString description = parameter(u"error_description"_s);
        throw AuthError(description.isEmpty() ? parameter(u"error"_s) : description, 400);
    }
    if (parameters.hasQueryItem(u"code"_s)) {
        co_await exchangeCodeForSession(parameter(u"code"_s));
        co_return;
    }
    const QString accessToken = parameter(u"access_token"_s);
    const QString refreshToken = parameter(u"refresh_token"_s);
    if (accessToken.isEmpty() || refreshToken.isEmpty())
        throw AuthError(u"Collegamento di accesso non valido."_s, 400);
    const AuthUser user = co_await fetchUser(accessToken);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 expiresAt = parameter(u"expires_at"_s).toLongLong();
    const qint64 lifetime = parameter(u"expires_in"_s).toLongLong();
    AuthSession session{.accessToken = accessToken,
        .refreshToken = refreshToken,
        .expiresAt = expiresAt > 0 ? expiresAt : now + lifetime,
        .lifetime = lifetime > 0 ? lifetime : expiresAt - now,
        .user = user};
    setSession(session, parameter(u"type"_s) == u"recovery" ? AuthEvent::passwordRecovery : AuthEvent::signedIn);
}

QCoro::Task<FunctionReply> SupabaseClient::invoke(QString name, std::optional<QJsonObject> body)
{
    // Built beforehand: g++ 12 miscompiles temporaries inside co_await.
    QByteArray payload = body ? QJsonDocument(*body).toJson(QJsonDocument::Compact) : QByteArray();
    co_return co_await invokeWithJson(std::move(name), std::move(payload));
}

QCoro::Task<FunctionReply> SupabaseClient::invokeWithJson(QString name, QByteArray payload)
{
    QNetworkRequest request(endpoint(u"functions/v1/"_s + name));
    const QByteArray authorization = co_await bearer(true);
    if (!authorization.isEmpty())
        request.setRawHeader("Authorization", authorization);
    const RawReply reply = co_await send(request, "POST", payload);
    if (reply.status == 0)
        throw FunctionError(0, reply.transportError, {});
    const QJsonValue decoded = decodedBody(reply.body, reply.contentType);
    if (reply.status < 200 || reply.status > 299 || reply.relayError)
        throw FunctionError(reply.status, decoded, reply.reason);
    co_return FunctionReply{reply.status, decoded};
}

QCoro::Task<SupabaseClient::RawReply> SupabaseClient::rest(
    QByteArray method, QString table, QByteArray query, QByteArray body, QList<QPair<QByteArray, QByteArray>> headers)
{
    QUrl url = endpoint(u"rest/v1/"_s + table);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", co_await bearer(false));
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    const RawReply reply = co_await send(request, method, body);
    if (reply.status == 0)
        throw TransportError(reply.transportError);
    if (reply.status < 200 || reply.status > 299) {
        const QJsonObject error = objectOf(reply.body);
        throw DataApiError(error.value(u"code"_s).toString(), error.value(u"message"_s).toString(),
            error.value(u"details"_s).toString(), error.value(u"hint"_s).toString());
    }
    co_return reply;
}

QCoro::Task<QJsonArray> SupabaseClient::select(RestQuery query)
{
    const QList<QPair<QByteArray, QByteArray>> headers{{"Accept", "application/json"}};
    const RawReply reply = co_await rest("GET", query.table(), query.queryString(), {}, headers);
    co_return rowsOf(reply.body);
}

QCoro::Task<std::optional<QJsonObject>> SupabaseClient::selectMaybeSingle(RestQuery query)
{
    const QJsonArray rows = co_await select(query);
    if (rows.size() > 1)
        throw DataApiError(u"PGRST116"_s, u"Cannot coerce the result to a single JSON object"_s,
            u"The result contains %1 rows"_s.arg(rows.size()));
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first().toObject();
}

QCoro::Task<QJsonObject> SupabaseClient::selectSingle(RestQuery query)
{
    const QList<QPair<QByteArray, QByteArray>> headers{{"Accept", kObjectAccept}};
    const RawReply reply = co_await rest("GET", query.table(), query.queryString(), {}, headers);
    co_return rowOf(reply.body);
}

QCoro::Task<QJsonObject> SupabaseClient::insertSingle(QString table, QJsonObject row)
{
    const QList<QPair<QByteArray, QByteArray>> headers{{"Accept", kObjectAccept}, {"Prefer", "return=representation"}};
    const QByteArray payload = QJsonDocument(row).toJson(QJsonDocument::Compact);
    const RawReply reply = co_await rest("POST", table, "select=*", payload, headers);
    co_return rowOf(reply.body);
}

QCoro::Task<> SupabaseClient::insert(QString table, QJsonValue rows)
{
    const QByteArray body = rows.isArray() ? QJsonDocument(rows.toArray()).toJson(QJsonDocument::Compact)
                                           : QJsonDocument(rows.toObject()).toJson(QJsonDocument::Compact);
    const QList<QPair<QByteArray, QByteArray>> headers{{"Prefer", "return=minimal"}};
    co_await rest("POST", table, {}, body, headers);
}

QCoro::Task<> SupabaseClient::update(RestQuery where, QJsonObject values)
{
    const QList<QPair<QByteArray, QByteArray>> headers{{"Prefer", "return=minimal"}};
    const QByteArray payload = QJsonDocument(values).toJson(QJsonDocument::Compact);
    co_await rest("PATCH", where.table(), where.queryString(false), payload, headers);
}

QCoro::Task<std::optional<QJsonObject>> SupabaseClient::updateSingle(RestQuery where, QJsonObject values)
{
    const QList<QPair<QByteArray, QByteArray>> headers{{"Accept", kObjectAccept}, {"Prefer", "return=representation"}};
    const QByteArray payload = QJsonDocument(values).toJson(QJsonDocument::Compact);
    const RawReply reply = co_await rest("PATCH", where.table(), where.queryString(), payload, headers);
    co_return rowOf(reply.body);
}

QCoro::Task<> SupabaseClient::remove(RestQuery where)
{
    co_await rest("DELETE", where.table(), where.queryString(false), {}, QList<QPair<QByteArray, QByteArray>>());
}

} // namespace orvenna
