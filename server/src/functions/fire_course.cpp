#include "functions/function_failure.h"
#include "functions/functions.h"
#include "functions/order_rules.h"

namespace orvenna::server {

using namespace Qt::StringLiterals;

// «Marcia»: the dining room (or the kitchen) sends an order's waiting course to be made,
// the one named or else the next.
FunctionReply fireCourseOfOrder(FunctionCall &call)
{
    const Membership member = call.membership();
    const QJsonObject order = orderOfRestaurant(call, member.restaurantId, call.text("order_id"));
    const std::optional<QString> named = call.optionalText("course");
    const std::optional<Course> course = named ? parseCourse(*named) : std::nullopt;
    if (named && !course)
        failValidation(u"Portata non valida: ANTIPASTI, PRIMI, SECONDI, DOLCI o BEVANDE."_s);
    const Course fired
        = fireCourse(call, order, course, u"L'ordine %1"_s.arg(order.value(u"order_number"_s).toInt()));
    return {200, {{u"order_id"_s, order.value(u"id"_s)}, {u"course"_s, courseWire(fired)}}};
}

} // namespace orvenna::server
