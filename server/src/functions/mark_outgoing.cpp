#include "functions/function_failure.h"
#include "functions/functions.h"
#include "functions/order_rules.h"

namespace orvenna::server {

using namespace Qt::StringLiterals;

// The kitchen announces a whole order at the pass.
FunctionReply markOutgoing(FunctionCall &call)
{
    const Membership member = call.membershipWithRole({"admin", "kitchen"});
    const QJsonObject order = orderOfRestaurant(call, member.restaurantId, call.text("order_id"));
    const int tableNumber = call.integer("table_number", 0, 1000000);
    const std::optional<QJsonObject> table = call.rows.byId(u"tables"_s, order.value(u"table_id"_s).toString());
    if (!table || table->value(u"table_number"_s).toInt() != tableNumber)
        failValidation(u"Il numero del tavolo non è quello dell'ordine."_s);
    const QJsonObject departure = markOrderOutgoing(call, order);
    return {200,
        {{u"departure_id"_s, departure.value(u"id"_s)}, {u"order_id"_s, order.value(u"id"_s)},
            {u"status"_s, u"OUT_FOR_DELIVERY"_s}}};
}

} // namespace orvenna::server
