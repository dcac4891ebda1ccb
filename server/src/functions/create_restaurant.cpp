#include "functions/functions.h"
#include "functions/memberships_setup.h"

#include "functions/function_failure.h"

namespace orvenna::server {

using namespace Qt::StringLiterals;

// A restaurant for a signed-in user who works nowhere yet.
FunctionReply createRestaurant(FunctionCall &call)
{
    const QString restaurantName = call.text("restaurant_name");
    const QString ownerName = call.text("owner_name");
    if (hasActiveMembership(call.rows.db(), call.caller.userId))
        throw FunctionFailure(409, u"ALREADY_MEMBER"_s, u"Appartieni già a un ristorante."_s);
    if (call.rows.byId(u"profiles"_s, call.caller.userId))
        call.rows.update(u"profiles"_s, call.caller.userId, {{u"full_name"_s, ownerName}});
    const QJsonObject restaurant = createRestaurantWithOwner(call, call.caller.userId, restaurantName);
    return {201, {{u"restaurant_id"_s, restaurant.value(u"id"_s)}, {u"join_code"_s, restaurant.value(u"join_code"_s)}}};
}

} // namespace orvenna::server
