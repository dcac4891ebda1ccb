#pragma once

#include "core/state/provider_container.h"
#include "features/restaurant/domain/restaurant_session.h"

#include <optional>

namespace orvenna {

// The signed-in user's restaurant and role: none when signed out or member of no
// restaurant. Read again on every authentication event and on invalidation.
extern const Provider<AsyncValue<std::optional<RestaurantSession>>> restaurantSessionProvider;

// The session as far as it is known: none while it loads, after a failure, when signed
// out or without a restaurant.
std::optional<RestaurantSession> knownRestaurantSession(ProviderContainer &state);

} // namespace orvenna
