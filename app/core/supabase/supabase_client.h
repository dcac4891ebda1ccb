#pragma once

#include "core/errors/backend_errors.h"
#include "core/supabase/auth_session.h"
#include "core/supabase/rest_query.h"
#include "core/state/retry_backoff.h"
#include "core/supabase/session_store.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <optional>

namespace orvenna {

enum class AuthEvent { initialSession, signedIn, signedOut, tokenRefreshed, userUpdated, passwordRecovery };

// The reply of a server function that answered 200–299.
struct FunctionReply {
    int status = 0;
    QJsonValue body; // decoded JSON when the reply was JSON, else its text
};

// The application's connection to the backend: authentication, the data API and
// server functions, with the calling conventions every repository relies on
// (publishable key, bearer token refreshed before it runs out, typed errors).
//
// A signed-in session is refreshed on a timer ahead of its token's end, whether or not
// calls are made, so that the realtime feeds of an idle screen keep a valid token. Only
// the authentication service saying that the session is over (its refresh token unknown,
// spent or revoked) signs the user out; a refresh that meets no reply, a server error or
// a rate limit keeps the session and is tried again with growing pauses.
class SupabaseClient : public QObject {
    Q_OBJECT

public:
    // How long a call may go without receiving anything before it fails as a network error.
    static constexpr std::chrono::milliseconds defaultTransferTimeout{30000};
    // The same for the check of a stored session at start.
    static constexpr std::chrono::milliseconds restoreCheckTimeout{5000};

    // `baseUrl` may end in "/" or not; every path is resolved below it.
    SupabaseClient(QUrl baseUrl, QString publishableKey, SessionStore &store, QObject *parent = nullptr);

    // Reads the stored session back and checks it with the backend before trusting it:
    // an expiring one is refreshed, any other is verified. A session the backend refuses
    // is dropped; one that cannot be checked for lack of connection, or because the
    // server failed, is kept, so that a restaurant offline still works. Announced as
    // initialSession either way.
    QCoro::Task<> restoreSession();
    void setTransferTimeout(std::chrono::milliseconds timeout);
    const std::optional<AuthSession> &session() const { return m_session; }
    std::optional<AuthUser> currentUser() const;
    // "sb-<first host label>-auth-token"
    QString storageKey() const;

    // Where the PKCE verifier waits between a code request and its exchange.
    static constexpr QLatin1StringView codeVerifierKey{"supabase.auth.token-code-verifier"};

    QCoro::Task<AuthSession> signInWithPassword(QString email, QString password);
    // Rotates the tokens; concurrent callers share one refresh. A refusal that ends the
    // session signs out before it is thrown.
    QCoro::Task<AuthSession> refreshSession();
    // Refreshes first when the access token is about to run out; what a refresh throws
    // is thrown. For a caller that must hand a token on (a realtime join).
    QCoro::Task<> ensureFreshSession();
    // Whether a refused refresh or check means the session is over, rather than a
    // passing failure of the server (5xx, 429) that a later attempt may get past.
    static bool endsSession(const AuthError &error);
    // False after a call got no reply, a server error or a rate limit, until a call
    // gets any other answer.
    bool backendReachable() const { return m_reachable; }
    QCoro::Task<> signOut();

    // Confirms an e-mail code ("signup", "recovery", …) and signs the user in.
    QCoro::Task<AuthSession> verifyOtp(QString email, QString token, QString type);
    // Both send an e-mail carrying a PKCE challenge; the verifier is kept for the exchange.
    QCoro::Task<> resendSignupCode(QString email);
    QCoro::Task<> sendPasswordRecovery(QString email);
    // The browser address of a provider sign-in (PKCE); the verifier is kept for the exchange.
    QUrl authorizeUrl(const QString &provider, const QString &redirectTo);
    QCoro::Task<AuthSession> exchangeCodeForSession(QString authCode);

    // Whether a link that reached the program is the answer to a browser sign-in.
    static bool isAuthCallback(const QUrl &link);
    // Completes a browser sign-in from its callback link: exchanges a code, or takes the
    // tokens of an implicit redirect. A refusal is announced on authFailed and thrown.
    QCoro::Task<> completeSignInFromLink(QUrl link);

    // Server functions: a status outside 200–299 (or a relay error) throws FunctionError,
    // no reply at all throws FunctionError with status 0.
    QCoro::Task<FunctionReply> invoke(QString name, std::optional<QJsonObject> body = std::nullopt);
    // The same with a body already in JSON, for a caller that fixes the order of its keys.
    QCoro::Task<FunctionReply> invokeWithJson(QString name, QByteArray payload);

    // The data API: failures throw DataApiError (TransportError without a reply).
    QCoro::Task<QJsonArray> select(RestQuery query);
    QCoro::Task<std::optional<QJsonObject>> selectMaybeSingle(RestQuery query);
    QCoro::Task<QJsonObject> selectSingle(RestQuery query);
    QCoro::Task<QJsonObject> insertSingle(QString table, QJsonObject row);
    QCoro::Task<> insert(QString table, QJsonValue rows);
    QCoro::Task<> update(RestQuery where, QJsonObject values);
    QCoro::Task<std::optional<QJsonObject>> updateSingle(RestQuery where, QJsonObject values);
    QCoro::Task<> remove(RestQuery where);

    // Always ends in "/".
    const QUrl &baseUrl() const { return m_baseUrl; }
    // `path` ("rest/v1/orders", "auth/v1/token?…") below the base address.
    QUrl endpoint(const QString &path) const { return m_baseUrl.resolved(QUrl(path)); }
    const QString &publishableKey() const { return m_publishableKey; }

signals:
    void authStateChanged(orvenna::AuthEvent event);
    // The refresh in flight ended, whatever its outcome.
    void refreshSettled();
    // The backend stopped or started answering (see backendReachable).
    void backendReachableChanged(bool reachable);
    // A sign-in that came back from the browser failed (the event feed reports it as an error).
    void authFailed(const QString &message, int status);

private:
    struct RawReply {
        int status = 0;
        QByteArray body;
        QString reason;
        QByteArray contentType;
        bool relayError = false;
        QString transportError; // set when no reply arrived
    };
    QCoro::Task<RawReply> send(QNetworkRequest request, QByteArray method, QByteArray body);
    QCoro::Task<QByteArray> bearer(bool forFunctions);
    QCoro::Task<RawReply> rest(QByteArray method, QString table, QByteArray query, QByteArray body,
        QList<QPair<QByteArray, QByteArray>> headers);
    QCoro::Task<AuthSession> tokenGrant(QString grantType, QJsonObject body);
    // POST below /auth/v1 with a JSON body; a refusal throws AuthError.
    QCoro::Task<QJsonObject> authPost(QString path, QJsonObject body);
    QCoro::Task<AuthUser> fetchUser(QString accessToken);
    QCoro::Task<> completeSignInFromLinkOrThrow(QUrl link);
    // A fresh PKCE pair whose verifier is stored; returns the challenge.
    QString startPkceFlow();
    void setSession(std::optional<AuthSession> session, AuthEvent event);
    // Arms the timer for the next refresh of the current session, or stops it.
    void scheduleRefresh();
    QCoro::Task<> refreshOnTimer();
    void noteReply(int status);

    QUrl m_baseUrl;
    QString m_publishableKey;
    SessionStore &m_store;
    QNetworkAccessManager m_network;
    std::optional<AuthSession> m_session;
    // Concurrent calls share one refresh: a refresh token is spent by its first use.
    bool m_refreshing = false;
    std::exception_ptr m_refreshFailure; // of the last refresh, for those who waited on it
    QTimer m_refreshTimer;
    // Pauses between refreshes that failed for a passing reason.
    RetryBackoff m_refreshBackoff{std::chrono::seconds(1), std::chrono::seconds(30)};
    bool m_reachable = true;
};

} // namespace orvenna
