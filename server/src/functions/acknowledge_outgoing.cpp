#include "functions/function_failure.h"
#include "functions/functions.h"
#include "functions/order_rules.h"

#include "store/stored_values.h"

namespace orvenna::server {

using namespace Qt::StringLiterals;

// The dining room takes charge of a departure; the first time counts.
FunctionReply acknowledgeOutgoing(FunctionCall &call)
{
    const Membership member = call.membershipWithRole({"admin", "dining_room"});
    QJsonObject departure = departureOfRestaurant(call, member.restaurantId, call.text("departure_id"));
    if (!departure.value(u"delivered_at"_s).isNull())
        throw FunctionFailure(409, u"ALREADY_DELIVERED"_s, u"Questa uscita è già stata consegnata."_s);
    if (departure.value(u"acknowledged_at"_s).isNull())
        departure = call.rows.update(u"kitchen_departures"_s, departure.value(u"id"_s).toString(),
            {{u"acknowledged_at"_s, timestampNow()}, {u"acknowledged_by"_s, call.caller.userId}});
    return {200,
        {{u"departure_id"_s, departure.value(u"id"_s)}, {u"acknowledged_at"_s, departure.value(u"acknowledged_at"_s)}}};
}

} // namespace orvenna::server
