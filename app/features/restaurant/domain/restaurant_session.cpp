#include "features/restaurant/domain/restaurant_session.h"

#include "core/json/record_reader.h"

namespace orvenna {

using namespace Qt::StringLiterals;

RestaurantSession RestaurantSession::fromMap(const QJsonObject &row)
{
    const RecordReader r(row, "RestaurantSession");
    const std::optional<QJsonObject> restaurant = r.optionalObject("restaurants"_L1);
    if (!restaurant)
        r.fail("restaurants"_L1, u"mancante"_s);
    return {.member = RestaurantMember::fromMap(row), .restaurant = Restaurant::fromMap(*restaurant)};
}

} // namespace orvenna
