#pragma once

#include "core/supabase/auth_session.h"
#include "core/supabase/rest_query.h"
#include "core/supabase/session_store.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

#include <qcoro/qcorotask.h>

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
class SupabaseClient : public QObject {
    Q_OBJECT

public:
    SupabaseClient(QUrl baseUrl, QString publishableKey, SessionStore &store, QObject *parent = nullptr);

    // Reads the stored session back (announced as initialSession).
    void restoreSession();
    const std::optional<AuthSession> &session() const { return m_session; }
    std::optional<AuthUser> currentUser() const;
    // "sb-<first host label>-auth-token"
    QString storageKey() const;

    QCoro::Task<AuthSession> signInWithPassword(const QString &email, const QString &password);
    QCoro::Task<AuthSession> refreshSession();
    QCoro::Task<> signOut();

    // Server functions: a status outside 200–299 (or a relay error) throws FunctionError,
    // no reply at all throws FunctionError with status 0.
    QCoro::Task<FunctionReply> invoke(const QString &name, const std::optional<QJsonObject> &body = std::nullopt);

    // The data API: failures throw DataApiError (TransportError without a reply).
    QCoro::Task<QJsonArray> select(const RestQuery &query);
    QCoro::Task<std::optional<QJsonObject>> selectMaybeSingle(const RestQuery &query);
    QCoro::Task<QJsonObject> selectSingle(const RestQuery &query);
    QCoro::Task<QJsonObject> insertSingle(const QString &table, const QJsonObject &row);
    QCoro::Task<> insert(const QString &table, const QJsonValue &rows);
    QCoro::Task<> update(const RestQuery &where, const QJsonObject &values);
    QCoro::Task<std::optional<QJsonObject>> updateSingle(const RestQuery &where, const QJsonObject &values);
    QCoro::Task<> remove(const RestQuery &where);

    const QUrl &baseUrl() const { return m_baseUrl; }
    const QString &publishableKey() const { return m_publishableKey; }

signals:
    void authStateChanged(orvenna::AuthEvent event);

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
    QCoro::Task<RawReply> rest(QByteArray method, const QString &table, const QByteArray &query, QByteArray body,
        const QList<QPair<QByteArray, QByteArray>> &headers);
    QCoro::Task<AuthSession> tokenGrant(const QString &grantType, const QJsonObject &body);
    void setSession(std::optional<AuthSession> session, AuthEvent event);

    QUrl m_baseUrl;
    QString m_publishableKey;
    SessionStore &m_store;
    QNetworkAccessManager m_network;
    std::optional<AuthSession> m_session;
};

} // namespace orvenna
