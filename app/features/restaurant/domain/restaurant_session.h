#pragma once

#include "features/restaurant/domain/restaurant.h"
#include "features/restaurant/domain/restaurant_member.h"

namespace orvenna {

// The signed-in user's current membership and its restaurant. Holds no tokens.
struct RestaurantSession {
    RestaurantMember member;
    Restaurant restaurant;

    // From a membership row with its restaurant nested under "restaurants".
    static RestaurantSession fromMap(const QJsonObject &row);
};

} // namespace orvenna
