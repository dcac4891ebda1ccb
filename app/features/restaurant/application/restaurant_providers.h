#pragma once

#include "core/state/provider_container.h"
#include "features/restaurant/data/restaurant_repository.h"
#include "features/restaurant/domain/restaurant_session.h"

#include <memory>
#include <optional>

namespace orvenna {

extern const Provider<std::shared_ptr<RestaurantRepository>> restaurantRepositoryProvider;

// The signed-in user's restaurant and role: none when signed out or member of no
// restaurant. Read again on every authentication event and on invalidation.
extern const Provider<AsyncValue<std::optional<RestaurantSession>>> restaurantSessionProvider;

// The session as far as it is known: the last one read, kept while a re-read runs or
// after it failed; none before the first read, when signed out or without a restaurant.
std::optional<RestaurantSession> knownRestaurantSession(ProviderContainer &state);

} // namespace orvenna
