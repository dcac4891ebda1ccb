/*
 * Answers which restaurants a user actively belongs to and with which rights, turning rows of
 * restaurant_members into Membership values that hasPermission() can then be asked about.
 */
#include "policy/memberships.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace orvenna::server {

using namespace Qt::StringLiterals;

bool Membership::hasPermission(const QString &permission) const
{
    return role == u"owner" || permissions.contains(permission);
}

QList<Membership> activeMemberships(Database &db, const QString &userId)
{
    QList<Membership> out;
    if (userId.isEmpty())
        return out;
    // The Postgres query casts ids and permissions to text, so the loop below reads strings in
    // both dialects.
    const QString sql = db.dialect() == Dialect::postgres
        ? u"SELECT id::text, restaurant_id::text, role, permissions::text FROM restaurant_members "
          "WHERE user_id = ? AND status = 'active' ORDER BY created_at"_s
        : u"SELECT id, restaurant_id, role, permissions FROM restaurant_members "
          "WHERE user_id = ? AND status = 'active' ORDER BY created_at"_s;
    for (const QVariantList &row : db.exec(sql, {userId}).rows) {
        Membership membership{
            .id = row.value(0).toString(), .restaurantId = row.value(1).toString(), .role = row.value(2).toString()};
        // Text that is not a JSON array gives an empty list, so such a member holds no listed
        // permission.
        for (const QJsonValue &permission : QJsonDocument::fromJson(row.value(3).toString().toUtf8()).array())
            membership.permissions.append(permission.toString());
        out.append(membership);
    }
    return out;
}

} // namespace orvenna::server
