#include "auth/auth_sessions.h"

#include "auth/auth_errors.h"
#include "auth/password_hash.h"
#include "store/stored_values.h"

#include <QDateTime>
#include <QJsonArray>
#include <QMessageAuthenticationCode>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {


QString digestText(QByteArrayView secret)
{
    return QString::fromLatin1(secretDigest(secret));
}

qint64 epochSeconds(const QString &timestamp)
{
    const QDateTime parsed = QDateTime::fromString(timestamp, Qt::ISODateWithMs);
    return parsed.isValid() ? parsed.toSecsSinceEpoch() : QDateTime::currentSecsSinceEpoch();
}

AuthError notFound()
{
    return AuthError(400, u"refresh_token_not_found"_s, u"Invalid Refresh Token: Refresh Token Not Found"_s);
}

} // namespace

AuthSessions::AuthSessions(ServerContext &context)
    : m_context(context)
{
}

QByteArray AuthSessions::childOf(const QByteArray &refreshToken) const
{
    return QMessageAuthenticationCode::hash(
        "refresh-token-child:" + refreshToken, m_context.settings.jwtSecret, QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QJsonObject AuthSessions::reply(
    const UserRecord &user, const QString &sessionId, qint64 signedInAt, const QByteArray &refreshToken) const
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 lifetime = m_context.settings.jwtExpirySeconds;
    const qint64 expiresAt = now + lifetime;
    const QJsonObject claims{
        {u"iss"_s, m_context.settings.externalUrl() + u"/auth/v1"_s},
        {u"sub"_s, user.id},
        {u"aud"_s, u"authenticated"_s},
        {u"exp"_s, expiresAt},
        {u"iat"_s, now},
        {u"email"_s, user.email},
        {u"phone"_s, user.phone},
        {u"app_metadata"_s, user.appMetadata},
        {u"user_metadata"_s, user.userMetadata},
        {u"role"_s, u"authenticated"_s},
        {u"aal"_s, u"aal1"_s},
        {u"amr"_s, QJsonArray{QJsonObject{{u"method"_s, u"password"_s}, {u"timestamp"_s, signedInAt}}}},
        {u"session_id"_s, sessionId},
        {u"is_anonymous"_s, false},
    };
    return QJsonObject{
        {u"access_token"_s, QString::fromLatin1(m_context.jwt.sign(claims))},
        {u"token_type"_s, u"bearer"_s},
        {u"expires_in"_s, lifetime},
        {u"expires_at"_s, expiresAt},
        {u"refresh_token"_s, QString::fromLatin1(refreshToken)},
        {u"user"_s, userJson(user)},
    };
}

QJsonObject AuthSessions::start(const UserRecord &signedIn)
{
    Database &db = m_context.db;
    const QString sessionId = newUuid();
    const QByteArray refreshToken = randomToken(32);
    const QString now = timestampNow();
    Transaction transaction(db);
    db.exec(u"INSERT INTO sessions (id, user_id, created_at, updated_at) VALUES (?, ?, ?, ?)"_s,
        {sessionId, signedIn.id, now, now});
    db.exec(u"INSERT INTO refresh_tokens (id, session_id, token_hash, revoked, created_at, updated_at) "
            "VALUES (?, ?, ?, ?, ?, ?)"_s,
        {newUuid(), sessionId, digestText(refreshToken), false, now, now});
    db.exec(u"UPDATE users SET last_sign_in_at = ? WHERE id = ?"_s, {now, signedIn.id});
    transaction.commit();
    UserRecord user = signedIn;
    user.lastSignInAt = now;
    return reply(user, sessionId, QDateTime::currentSecsSinceEpoch(), refreshToken);
}

QJsonObject AuthSessions::refresh(const QByteArray &refreshToken)
{
    Database &db = m_context.db;
    if (refreshToken.isEmpty())
        throw notFound();
    const QString hash = digestText(refreshToken);
    const QByteArray child = childOf(refreshToken);
    const QString childHash = digestText(child);
    const QString now = timestampNow();

    Transaction transaction(db);
    const SqlResult found
        = db.exec(u"SELECT %1, t.revoked, s.user_id, %2 FROM refresh_tokens t "
                  "JOIN sessions s ON s.id = t.session_id WHERE t.token_hash = ?"_s.arg(
                      asText(db, u"t.session_id"_s), asTimestamp(db, u"s.created_at"_s)),
            {hash});
    if (found.rows.isEmpty())
        throw notFound();
    const QVariantList &row = found.rows.first();
    const QString sessionId = row[0].toString();
    const bool revoked = row[1].toBool();
    const std::optional<UserRecord> user = findUserById(db, row[2].toString());
    if (!user)
        throw notFound();
    const qint64 signedInAt = epochSeconds(row[3].toString());

    if (!revoked) {
        db.exec(u"UPDATE refresh_tokens SET revoked = ?, updated_at = ? WHERE token_hash = ?"_s, {true, now, hash});
        db.exec(u"INSERT INTO refresh_tokens (id, session_id, token_hash, parent_hash, revoked, created_at, "
                "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
            {newUuid(), sessionId, childHash, hash, false, now, now});
        db.exec(u"UPDATE sessions SET updated_at = ? WHERE id = ?"_s, {now, sessionId});
        transaction.commit();
        return reply(*user, sessionId, signedInAt, child);
    }

    // Presented again: the parent of the active token gets that same child, however
    // late, as the reference auth server does: its client never got the answer (the
    // reply was lost, or the server stalled past the client's time-out and answered a
    // request already given up), and the child it would have stored is unused. Anything
    // else means the token leaked, so the family ends.
    const SqlResult active
        = db.exec(u"SELECT revoked FROM refresh_tokens WHERE token_hash = ? AND parent_hash = ?"_s, {childHash, hash});
    if (!active.rows.isEmpty() && !active.rows.first()[0].toBool()) {
        transaction.commit();
        return reply(*user, sessionId, signedInAt, child);
    }
    // Whoever holds the leaked family may also hold its access token: the session ends,
    // and that token with it.
    db.exec(u"DELETE FROM refresh_tokens WHERE session_id = ?"_s, {sessionId});
    db.exec(u"DELETE FROM sessions WHERE id = ?"_s, {sessionId});
    transaction.commit();
    m_context.sessions.forgetUser(user->id);
    throw AuthError(400, u"refresh_token_already_used"_s, u"Invalid Refresh Token: Already Used"_s);
}

void AuthSessions::end(const QString &userId, const QString &sessionId, LogoutScope scope)
{
    Database &db = m_context.db;
    Transaction transaction(db);
    switch (scope) {
    case LogoutScope::local:
        db.exec(u"DELETE FROM sessions WHERE id = ? AND user_id = ?"_s, {sessionId, userId});
        break;
    case LogoutScope::others:
        db.exec(u"DELETE FROM sessions WHERE user_id = ? AND id <> ?"_s, {userId, sessionId});
        break;
    case LogoutScope::global:
        db.exec(u"DELETE FROM sessions WHERE user_id = ?"_s, {userId});
        break;
    }
    transaction.commit();
    m_context.sessions.forgetUser(userId);
}

void AuthSessions::endAll(const QString &userId)
{
    end(userId, {}, LogoutScope::global);
}

} // namespace orvenna::server
