#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvenna {

// The signed-in user as the authentication service describes it.
struct AuthUser {
    QString id;
    QString email;
    QJsonObject userMetadata;

    static AuthUser fromMap(const QJsonObject &map);
};

// What a successful sign-in gives: the tokens and who they belong to. The tokens are
// secrets: kept in memory and in the credential store, never logged.
struct AuthSession {
    QString accessToken;
    QString refreshToken;
    qint64 expiresAt = 0; // seconds since the epoch
    AuthUser user;

    // Whether the access token has (nearly) run out at `nowSeconds`.
    bool expiresSoon(qint64 nowSeconds) const { return expiresAt - nowSeconds < 60; }

    // A reply is a session only with both tokens and a lifetime.
    static std::optional<AuthSession> fromReply(const QJsonObject &reply, qint64 nowSeconds);
    QJsonObject toJson() const;
};

} // namespace orvenna
