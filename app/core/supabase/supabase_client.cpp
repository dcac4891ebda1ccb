#include "core/supabase/supabase_client.h"

#include "core/errors/backend_errors.h"

#include <QJsonDocument>
#include <QNetworkReply>

#include <qcoro/qcoronetworkreply.h>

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

} // namespace

SupabaseClient::SupabaseClient(QUrl baseUrl, QString publishableKey, SessionStore &store, QObject *parent)
    : QObject(parent)
    , m_baseUrl(std::move(baseUrl))
    , m_publishableKey(std::move(publishableKey))
    , m_store(store)
{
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
    emit authStateChanged(event);
}

void SupabaseClient::restoreSession()
{
    std::optional<AuthSession> restored;
    if (const std::optional<QByteArray> stored = m_store.load(storageKey())) {
        try {
            restored = AuthSession::fromReply(objectOf(*stored), QDateTime::currentSecsSinceEpoch());
        } catch (const std::exception &) {
            // A damaged stored session is as good as none.
        }
    }
    m_session = restored;
    emit authStateChanged(AuthEvent::initialSession);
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
    co_return raw;
}

QCoro::Task<QByteArray> SupabaseClient::bearer(bool forFunctions)
{
    if (m_session) {
        if (m_session->expiresSoon(QDateTime::currentSecsSinceEpoch()))
            co_await refreshSession();
        co_return "Bearer " + m_session->accessToken.toUtf8();
    }
    co_return forFunctions ? QByteArray() : "Bearer " + m_publishableKey.toUtf8();
}

QCoro::Task<AuthSession> SupabaseClient::tokenGrant(const QString &grantType, const QJsonObject &body)
{
    QUrl url = m_baseUrl.resolved(QUrl(u"auth/v1/token"_s));
    url.setQuery(u"grant_type="_s + grantType);
    QNetworkRequest request(url);
    request.setRawHeader("X-Supabase-Api-Version", kApiVersion);
    const RawReply reply = co_await send(request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact));
    if (reply.status == 0)
        throw TransportError(reply.transportError);
    const QJsonObject answer = objectOf(reply.body);
    if (reply.status < 200 || reply.status > 299) {
        const QString message = answer.value(u"message"_s).toString(answer.value(u"msg"_s).toString());
        throw AuthError(message, reply.status);
    }
    std::optional<AuthSession> session = AuthSession::fromReply(answer, QDateTime::currentSecsSinceEpoch());
    if (!session)
        throw AuthError(u"Risposta di accesso non valida."_s, reply.status);
    co_return *session;
}

QCoro::Task<AuthSession> SupabaseClient::signInWithPassword(const QString &email, const QString &password)
{
    // Built beforehand: g++ 12 miscompiles braced temporaries inside co_await.
    const QJsonObject credentials{{u"email"_s, email}, {u"password"_s, password}};
    const AuthSession session = co_await tokenGrant(u"password"_s, credentials);
    setSession(session, AuthEvent::signedIn);
    co_return session;
}

QCoro::Task<AuthSession> SupabaseClient::refreshSession()
{
    if (!m_session)
        throw AuthError(u"Auth session missing!"_s, 400);
    const QString refreshToken = m_session->refreshToken;
    try {
        const QJsonObject grant{{u"refresh_token"_s, refreshToken}};
        const AuthSession session = co_await tokenGrant(u"refresh_token"_s, grant);
        setSession(session, AuthEvent::tokenRefreshed);
        co_return session;
    } catch (const AuthError &) {
        // A refused refresh ends the session: nobody is signed in any more.
        setSession(std::nullopt, AuthEvent::signedOut);
        throw;
    }
}

QCoro::Task<> SupabaseClient::signOut()
{
    if (!m_session)
        co_return;
    QNetworkRequest request(m_baseUrl.resolved(QUrl(u"auth/v1/logout?scope=local"_s)));
    request.setRawHeader("Authorization", "Bearer " + m_session->accessToken.toUtf8());
    request.setRawHeader("X-Supabase-Api-Version", kApiVersion);
    setSession(std::nullopt, AuthEvent::signedOut);
    const RawReply reply = co_await send(request, "POST", {});
    if (reply.status == 0)
        throw TransportError(reply.transportError);
}

QCoro::Task<FunctionReply> SupabaseClient::invoke(const QString &name, const std::optional<QJsonObject> &body)
{
    QNetworkRequest request(m_baseUrl.resolved(QUrl(u"functions/v1/"_s + name)));
    const QByteArray authorization = co_await bearer(true);
    if (!authorization.isEmpty())
        request.setRawHeader("Authorization", authorization);
    const RawReply reply
        = co_await send(request, "POST", body ? QJsonDocument(*body).toJson(QJsonDocument::Compact) : QByteArray());
    if (reply.status == 0)
        throw FunctionError(0, reply.transportError, {});
    const QJsonValue decoded = decodedBody(reply.body, reply.contentType);
    if (reply.status < 200 || reply.status > 299 || reply.relayError)
        throw FunctionError(reply.status, decoded, reply.reason);
    co_return FunctionReply{reply.status, decoded};
}

QCoro::Task<SupabaseClient::RawReply> SupabaseClient::rest(QByteArray method, const QString &table,
    const QByteArray &query, QByteArray body, const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QUrl url = m_baseUrl.resolved(QUrl(u"rest/v1/"_s + table));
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

QCoro::Task<QJsonArray> SupabaseClient::select(const RestQuery &query)
{
    const QList<QPair<QByteArray, QByteArray>> headers{{"Accept", "application/json"}};
    const RawReply reply = co_await rest("GET", query.table(), query.queryString(), {}, headers);
    co_return QJsonDocument::fromJson(reply.body).array();
}

QCoro::Task<std::optional<QJsonObject>> SupabaseClient::selectMaybeSingle(const RestQuery &query)
{
    const QJsonArray rows = co_await select(query);
    if (rows.size() > 1)
        throw DataApiError(u"PGRST116"_s, u"Cannot coerce the result to a single JSON object"_s,
            u"The result contains %1 rows"_s.arg(rows.size()));
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first().toObject();
}

QCoro::Task<QJsonObject> SupabaseClient::selectSingle(const RestQuery &query)
{
    const QList<QPair<QByteArray, QByteArray>> headers{{"Accept", kObjectAccept}};
    const RawReply reply = co_await rest("GET", query.table(), query.queryString(), {}, headers);
    co_return objectOf(reply.body);
}

QCoro::Task<QJsonObject> SupabaseClient::insertSingle(const QString &table, const QJsonObject &row)
{
    const QList<QPair<QByteArray, QByteArray>> headers{{"Accept", kObjectAccept}, {"Prefer", "return=representation"}};
    const RawReply reply
        = co_await rest("POST", table, "select=*", QJsonDocument(row).toJson(QJsonDocument::Compact), headers);
    co_return objectOf(reply.body);
}

QCoro::Task<> SupabaseClient::insert(const QString &table, const QJsonValue &rows)
{
    const QByteArray body = rows.isArray() ? QJsonDocument(rows.toArray()).toJson(QJsonDocument::Compact)
                                           : QJsonDocument(rows.toObject()).toJson(QJsonDocument::Compact);
    const QList<QPair<QByteArray, QByteArray>> headers{{"Prefer", "return=minimal"}};
    co_await rest("POST", table, {}, body, headers);
}

QCoro::Task<> SupabaseClient::update(const RestQuery &where, const QJsonObject &values)
{
    const QList<QPair<QByteArray, QByteArray>> headers{{"Prefer", "return=minimal"}};
    co_await rest("PATCH", where.table(), where.queryString(false),
        QJsonDocument(values).toJson(QJsonDocument::Compact), headers);
}

QCoro::Task<std::optional<QJsonObject>> SupabaseClient::updateSingle(const RestQuery &where, const QJsonObject &values)
{
    const QList<QPair<QByteArray, QByteArray>> headers{{"Accept", kObjectAccept}, {"Prefer", "return=representation"}};
    const RawReply reply = co_await rest(
        "PATCH", where.table(), where.queryString(), QJsonDocument(values).toJson(QJsonDocument::Compact), headers);
    co_return objectOf(reply.body);
}

QCoro::Task<> SupabaseClient::remove(const RestQuery &where)
{
    co_await rest("DELETE", where.table(), where.queryString(false), {}, QList<QPair<QByteArray, QByteArray>>());
}

} // namespace orvenna
