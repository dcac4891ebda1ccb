#include "core/supabase/auth_session.h"

#include "core/json/record_reader.h"

namespace orvenna {

using namespace Qt::StringLiterals;

AuthUser AuthUser::fromMap(const QJsonObject &map)
{
    const RecordReader r(map, "AuthUser");
    return {.id = r.requiredText("id"_L1), .email = r.text("email"_L1), .userMetadata = r.object("user_metadata"_L1)};
}

std::optional<AuthSession> AuthSession::fromReply(const QJsonObject &reply, qint64 nowSeconds)
{
    const QJsonValue access = reply.value(u"access_token"_s);
    const QJsonValue refresh = reply.value(u"refresh_token"_s);
    const QJsonValue expiresIn = reply.value(u"expires_in"_s);
    if (!access.isString() || !refresh.isString() || !expiresIn.isDouble() || !reply.value(u"user"_s).isObject())
        return std::nullopt;
    const QJsonValue expiresAt = reply.value(u"expires_at"_s);
    return AuthSession{.accessToken = access.toString(),
        .refreshToken = refresh.toString(),
        .expiresAt = expiresAt.isDouble() ? qint64(expiresAt.toDouble()) : nowSeconds + qint64(expiresIn.toDouble()),
        .lifetime = qint64(expiresIn.toDouble()),
        .user = AuthUser::fromMap(reply.value(u"user"_s).toObject())};
}

QJsonObject AuthSession::toJson() const
{
    return {{u"access_token"_s, accessToken}, {u"refresh_token"_s, refreshToken}, {u"expires_at"_s, double(expiresAt)},
        {u"expires_in"_s, double(lifetime)}, {u"token_type"_s, u"bearer"_s},
        {u"user"_s,
            QJsonObject{{u"id"_s, user.id}, {u"email"_s, user.email}, {u"user_metadata"_s, user.userMetadata}}}};
}

} // namespace orvenna
