#include "function_calls.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

TestReply callFunction(
    const ServerProcess &server, const QString &name, const QJsonObject &body, const QByteArray &token)
{
    return sendRequest(
        server, "POST", u"/functions/v1/"_s + name, QJsonDocument(body).toJson(QJsonDocument::Compact), token);
}

QString errorCode(const TestReply &reply)
{
    return reply.json().object().value(u"error"_s).toObject().value(u"code"_s).toString();
}

Owner registerOwner(const ServerProcess &server)
{
    const TestReply reply = callFunction(server, u"register-restaurant"_s,
        {{u"restaurant_name"_s, u"Da Mario"_s}, {u"owner_name"_s, u"Mario Rossi"_s}, {u"email"_s, uniqueEmail()},
            {u"password"_s, u"Password123!"_s}});
    const QJsonObject body = reply.json().object();
    Owner owner{body.value(u"user_id"_s).toString(), body.value(u"restaurant_id"_s).toString(),
        body.value(u"join_code"_s).toString(), {}};
    owner.token = signedAccessToken(server, owner.userId, 3600);
    return owner;
}

QByteArray joinAs(const ServerProcess &server, const Owner &owner, const QString &role)
{
    const QString code = callFunction(server, u"create-invitation"_s,
        {{u"restaurant_id"_s, owner.restaurantId}, {u"role"_s, role}, {u"expires_in_hours"_s, 48}, {u"max_uses"_s, 1}},
        owner.token)
                             .json()
                             .object()
                             .value(u"invitation_code"_s)
                             .toString();
    const TestReply joined = callFunction(server, u"join-restaurant"_s,
        {{u"join_code"_s, owner.joinCode.toLower()}, {u"invitation_code"_s, code},
            {u"device_name"_s, u"windows - dispositivo"_s}, {u"platform"_s, u"windows"_s}, {u"email"_s, uniqueEmail()},
            {u"password"_s, u"Password123!"_s}});
    const QString memberId = joined.json().object().value(u"member_id"_s).toString();
    const TestReply member = sendRequest(
        server, "GET", u"/rest/v1/restaurant_members?select=user_id&id=eq."_s + memberId, {}, owner.token);
    return signedAccessToken(server, member.json().array().first().toObject().value(u"user_id"_s).toString(), 3600);
}

QString insertRow(const ServerProcess &server, const Owner &owner, const QString &table, const QJsonObject &row)
{
    const QList<QPair<QByteArray, QByteArray>> representation{
        {"Prefer", "return=representation"}, {"Accept", "application/vnd.pgrst.object+json"}};
    return sendRequest(server, "POST", u"/rest/v1/"_s + table, QJsonDocument(row).toJson(), owner.token, representation)
        .json()
        .object()
        .value(u"id"_s)
        .toString();
}

Menu seedMenu(const ServerProcess &server, const Owner &owner)
{
    const auto post
        = [&](const QString &table, const QJsonObject &row) { return insertRow(server, owner, table, row); };
    const QString category = post(u"categories"_s, {{u"restaurant_id"_s, owner.restaurantId}, {u"name"_s, u"Primi"_s}});
    const auto dish = [&](const QString &name, double price) {
        return post(u"menu_items"_s,
            {{u"restaurant_id"_s, owner.restaurantId}, {u"category_id"_s, category}, {u"name"_s, name},
                {u"price"_s, price}});
    };
    return {post(u"tables"_s, {{u"restaurant_id"_s, owner.restaurantId}, {u"table_number"_s, 5}, {u"capacity"_s, 4}}),
        dish(u"Carbonara"_s, 12.0), dish(u"Tiramisù"_s, 6.0)};
}
