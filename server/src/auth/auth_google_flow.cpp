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
#include "store/stored_values.h"

#include <QJsonArray>
#include <QJsonDocument>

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
    Database &db = m_context.db;
    Transaction transaction(db);
    // Abandoned round trips are dropped here rather than by a timer.
    db.exec(u"DELETE FROM flow_states WHERE expires_at < ?"_s, {timestampNow()});
    db.exec(u"INSERT INTO flow_states (id, provider, code_challenge, code_challenge_method, redirect_to, "
            "provider_state, expires_at, created_at) VALUES (?, 'google', ?, ?, ?, ?, ?, ?)"_s,
        {newUuid(), pkce ? pkce->challenge : QString(u""_s), pkce ? pkce->method : QString(u""_s), redirectTo,
            QString::fromLatin1(secretDigest(state)), timestampIn(kProviderRoundTripSeconds), timestampNow()});
    transaction.commit();
    return redirectResponse(
        googleAuthorizeUrl(m_context.settings, QString::fromLatin1(state), callbackUrl(m_context.settings)));
}

QCoro::Task<HttpResponse> AuthService::providerCallback(HttpRequest request)
{
    takeOrRefuse(m_requestsByClient, clientPlace(request.peer));
    const QString state = request.queryValue(u"state");
    if (state.isEmpty() || !googleEnabled(m_context.settings))
        co_return signInFailedPage();
    Database &db = m_context.db;
    const SqlResult found = db.exec(u"SELECT %1, code_challenge, redirect_to FROM flow_states WHERE provider_state = ? "
                                    "AND provider = 'google' AND expires_at > ?"_s.arg(asText(db, u"id"_s)),
        {QString::fromLatin1(secretDigest(state.toUtf8())), timestampNow()});
    if (found.rows.isEmpty())
        co_return signInFailedPage();
    const QString flowId = found.rows.first()[0].toString();
    const bool pkce = !found.rows.first()[1].toString().isEmpty();
    const QString redirectTo = found.rows.first()[2].toString();
    const auto fail = [&](const QString &description) {
        db.exec(u"DELETE FROM flow_states WHERE id = ?"_s, {flowId});
        return redirectResponse(urlWithParams(
            redirectTo, {{u"error"_s, u"access_denied"_s}, {u"error_description"_s, description}}, !pkce));
    };
    if (!request.queryValue(u"error").isEmpty() || request.queryValue(u"code").isEmpty())
        co_return fail(u"Sign-in with Google was cancelled or refused"_s);

    // The state is spent before Google is asked, so a second arrival of the same
    // callback meanwhile finds no round trip to finish.
    db.exec(u"UPDATE flow_states SET provider_state = NULL WHERE id = ?"_s, {flowId});
    QString problem;
    const std::optional<GoogleProfile> profile = co_await fetchGoogleProfile(
        m_context.outside, m_context.settings, request.queryValue(u"code"), callbackUrl(m_context.settings), &problem);
    if (!profile) {
        qWarning("orvenna-server: Google sign-in failed: %s", qPrintable(problem));
        co_return fail(u"Could not read the Google account"_s);
    }
    if (!profile->emailVerified)
        co_return fail(u"The Google account's email address is not verified"_s);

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
        QJsonObject appMetadata = user->appMetadata;
        QJsonArray providers = appMetadata.value(u"providers"_s).toArray();
        if (!providers.contains(u"google"_s))
            providers.append(u"google"_s);
        appMetadata.insert(u"providers"_s, providers);
        const QString now = timestampNow();
        Transaction transaction(db);
        db.exec(u"UPDATE users SET raw_app_meta_data = ?, email_confirmed_at = COALESCE(email_confirmed_at, ?), "
                "updated_at = ? WHERE id = ?"_s,
            {QString::fromUtf8(QJsonDocument(appMetadata).toJson(QJsonDocument::Compact)), now, now, user->id});
        transaction.commit();
        user = findUserById(db, user->id);
    }
    if (!user)
        co_return fail(u"The account could not be created"_s);
    if (!pkce)
        db.exec(u"DELETE FROM flow_states WHERE id = ?"_s, {flowId});
    co_return finishBrowserSignIn(*user, flowId, pkce, redirectTo, u"signup"_s);
}

} // namespace orvenna::server
