#include "functions/function_failure.h"
#include "functions/functions.h"

#include "store/stored_values.h"

namespace orvenna::server {

using namespace Qt::StringLiterals;

// Ends a member's access to the restaurant and revokes their devices there.
FunctionReply revokeMember(FunctionCall &call)
{
    const Membership owner = call.membershipWithRole({});
    const QString memberId = call.text("member_id");
    const std::optional<QJsonObject> member = call.rows.byId(u"restaurant_members"_s, memberId);
    if (!member || member->value(u"restaurant_id"_s).toString() != owner.restaurantId)
        throw FunctionFailure(404, u"NOT_FOUND"_s, u"Dipendente non trovato."_s);
    if (member->value(u"role"_s).toString() == u"owner")
        throw FunctionFailure(403, u"FORBIDDEN"_s, u"Il titolare non può essere revocato."_s);

    const QString now = timestampNow();
    call.rows.update(u"restaurant_members"_s, memberId, {{u"status"_s, u"revoked"_s}, {u"revoked_at"_s, now}});
    const QList<QJsonObject> devices
        = call.rows.select(u"devices"_s, u"restaurant_id = ? AND user_id = ? AND revoked_at IS NULL"_s,
            {owner.restaurantId, member->value(u"user_id"_s).toString()});
    for (const QJsonObject &device : devices)
        call.rows.update(u"devices"_s, device.value(u"id"_s).toString(), {{u"revoked_at"_s, now}});
    return {200, {{u"member_id"_s, memberId}, {u"status"_s, u"revoked"_s}}};
}

} // namespace orvenna::server
