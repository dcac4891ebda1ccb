#include "functions/memberships_setup.h"

#include "functions/function_failure.h"

#include <sodium.h>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

const QStringList kAllPermissions
    = {u"orders.create"_s, u"orders.cancel"_s, u"menu.write"_s, u"tables.manage"_s, u"settings.manage"_s};

} // namespace

QJsonArray defaultPermissions(const QString &role)
{
    QStringList names;
    if (role == u"owner" || role == u"admin")
        names = kAllPermissions;
    else if (role == u"dining_room")
        names = {u"orders.create"_s};
    else if (role == u"kitchen")
        names = {u"orders.cancel"_s, u"menu.write"_s};
    return QJsonArray::fromStringList(names);
}

bool isKnownPermission(const QString &permission)
{
    return kAllPermissions.contains(permission);
}

QString randomCode(int length)
{
    static const QString alphabet = u"ABCDEFGHJKLMNPQRSTUVWXYZ23456789"_s;
    QString out;
    for (int i = 0; i < length; ++i)
        out.append(alphabet.at(int(randombytes_uniform(uint32_t(alphabet.size())))));
    return out;
}

QString newJoinCode(RowWriter &rows)
{
    for (;;) {
        const QString code = u"RIST-%1-%2"_s.arg(randomCode(4), randomCode(4));
        if (rows.select(u"restaurants"_s, u"join_code = ?"_s, {code}).isEmpty())
            return code;
    }
}

QJsonObject createRestaurantWithOwner(FunctionCall &call, const QString &userId, const QString &restaurantName)
{
    const QJsonObject restaurant = call.rows.insert(u"restaurants"_s,
        {{u"name"_s, restaurantName}, {u"join_code"_s, newJoinCode(call.rows)}, {u"timezone"_s, u"Europe/Rome"_s},
            {u"settings"_s, QJsonObject()}});
    call.rows.insert(u"restaurant_members"_s,
        {{u"restaurant_id"_s, restaurant.value(u"id"_s)}, {u"user_id"_s, userId}, {u"role"_s, u"owner"_s},
            {u"permissions"_s, defaultPermissions(u"owner"_s)}, {u"status"_s, u"active"_s}});
    return restaurant;
}

bool hasActiveMembership(Database &db, const QString &userId)
{
    return !activeMemberships(db, userId).isEmpty();
}

} // namespace orvenna::server
