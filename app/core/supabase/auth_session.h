#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <algorithm>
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
    qint64 lifetime = 3600; // seconds the access token was issued for
    AuthUser user;

    // How long before its end an access token is replaced: a quarter of its life, at
    // least 5 s and at most a minute, so that a short-lived token is not refreshed
    // the moment it arrives and a long one leaves time for a slow network.
    qint64 refreshMargin() const { return std::clamp<qint64>(lifetime / 4, 5, 60); }
    // Whether the access token has (nearly) run out at `nowSeconds`.
    bool expiresSoon(qint64 nowSeconds) const { return expiresAt - nowSeconds < refreshMargin(); }

    // A reply is a session only with both tokens and a lifetime.
    static std::optional<AuthSession> fromReply(const QJsonObject &reply, qint64 nowSeconds);
    QJsonObject toJson() const;
};

} // namespace orvenna
