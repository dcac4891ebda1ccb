#pragma once

#include "auth/user_accounts.h"
#include "server_context.h"

#include <QJsonObject>
#include <QString>

namespace orvenna::server {

enum class LogoutScope { local, others, global };

// Sessions, their access tokens and rotating refresh tokens.
//
// A refresh token's child is derived from it with a keyed hash, so the server can
// answer the parent of the active token, presented again by a client that never got
// its answer, with the very child it issued the first time while storing only digests.
class AuthSessions {
public:
    explicit AuthSessions(ServerContext &context);

    // A new session for the user (recording the sign-in); the session reply.
    QJsonObject start(const UserRecord &user);
    // Rotates a refresh token; throws AuthError refresh_token_not_found or
    // refresh_token_already_used (after ending the token's session).
    QJsonObject refresh(const QByteArray &refreshToken);
    // Ends sessions of the user relative to `sessionId`.
    void end(const QString &userId, const QString &sessionId, LogoutScope scope);
    // Ends every session of the user (after a password reset).
    void endAll(const QString &userId);

private:
    QJsonObject reply(
        const UserRecord &user, const QString &sessionId, qint64 signedInAt, const QByteArray &refreshToken) const;
    QByteArray childOf(const QByteArray &refreshToken) const;

    ServerContext &m_context;
};

} // namespace orvenna::server
