#include "functions/function_failure.h"
#include "functions/functions.h"
#include "functions/memberships_setup.h"

#include "auth/password_hash.h"
#include "store/stored_values.h"

#include <QJsonArray>

namespace orvenna::server {

using namespace Qt::StringLiterals;

// A code that lets one more person join with a given role. Only its digest is kept:
// the code is shown once, to the owner or administrator who asked for it.
FunctionReply createInvitation(FunctionCall &call)
{
    const Membership member = call.membershipWithRole({"admin"});
    const QString role = call.text("role");
    if (role != u"admin" && role != u"dining_room" && role != u"kitchen")
        failValidation(u"Ruolo non valido: scegli admin, dining_room o kitchen."_s);
    const int hours = call.integer("expires_in_hours", 1, 168, 48);
    const int maxUses = call.integer("max_uses", 1, 50, 1);
    const QJsonValue permissions = call.body.value(u"permissions"_s);
    if (!permissions.isUndefined() && !permissions.isNull() && !permissions.isArray())
        failValidation(u"\"permissions\" deve essere una lista."_s);
    for (const QJsonValue &permission : permissions.toArray()) {
        if (!isKnownPermission(permission.toString()))
            failValidation(u"Permesso sconosciuto."_s);
    }

    const QString code = u"%1-%2-%3"_s.arg(randomCode(4), randomCode(4), randomCode(4));
    const QString expiresAt = timestampIn(qint64(hours) * 3600);
    call.rows.insert(u"invitations"_s,
        {{u"restaurant_id"_s, member.restaurantId}, {u"code_hash"_s, QString::fromLatin1(secretDigest(code.toUtf8()))},
            {u"role"_s, role}, {u"permissions"_s, permissions.toArray()}, {u"expires_at"_s, expiresAt},
            {u"max_uses"_s, maxUses}, {u"created_by"_s, call.caller.userId}});
    return {
        201, {{u"invitation_code"_s, code}, {u"role"_s, role}, {u"expires_at"_s, expiresAt}, {u"max_uses"_s, maxUses}}};
}

} // namespace orvenna::server
