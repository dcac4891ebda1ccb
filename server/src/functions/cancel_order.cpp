#include "functions/functions.h"
#include "functions/order_rules.h"

namespace orvenna::server {

using namespace Qt::StringLiterals;

FunctionReply cancelOrder(FunctionCall &call)
{
    const Membership member = call.membershipWithPermission(u"orders.cancel"_s);
    const QJsonObject order = orderOfRestaurant(call, member.restaurantId, call.text("order_id"));
    cancelActiveOrder(call, order, call.optionalText("reason"));
    return {200, {{u"order_id"_s, order.value(u"id"_s)}, {u"status"_s, u"CANCELLED"_s}}};
}

} // namespace orvenna::server
