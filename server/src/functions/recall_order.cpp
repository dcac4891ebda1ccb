#include "functions/functions.h"
#include "functions/order_rules.h"

namespace orvenna::server {

using namespace Qt::StringLiterals;

// The kitchen takes back an order it put out by mistake.
FunctionReply recallOrder(FunctionCall &call)
{
    const Membership member = call.membershipWithRole({"admin", "kitchen"});
    const QJsonObject order = orderOfRestaurant(call, member.restaurantId, call.text("order_id"));
    recallOutgoingOrder(call, order);
    return {200, {{u"order_id"_s, order.value(u"id"_s)}, {u"status"_s, u"IN_PREPARATION"_s}}};
}

} // namespace orvenna::server
