#include "features/restaurant/application/restaurant_providers.h"

#include "core/supabase/supabase_providers.h"

namespace orvenna {

namespace {

QCoro::Task<std::optional<RestaurantSession>> resolveSession(Ref ref)
{
    const std::optional<AuthUser> user = ref.watch(currentUserProvider);
    if (!user)
        co_return std::nullopt;
    co_return co_await ref.watch(restaurantRepositoryProvider)->fetchSession(user->id);
}

} // namespace

const Provider<std::shared_ptr<RestaurantRepository>> restaurantRepositoryProvider(
    [](Ref ref) { return std::make_shared<RestaurantRepository>(*ref.watch(supabaseClientProvider)); });

const Provider<AsyncValue<std::optional<RestaurantSession>>> restaurantSessionProvider(resolveSession);

std::optional<RestaurantSession> knownRestaurantSession(ProviderContainer &state)
{
    // A failed re-read keeps the session last read: a server that did not answer says
    // nothing about the member's role, and the departments must not lock on it.
    const auto session = state.read(restaurantSessionProvider);
    return session.value() ? *session.value() : std::nullopt;
}

} // namespace orvenna
