#include "features/restaurant/application/restaurant_session_provider.h"

#include "core/supabase/supabase_providers.h"

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<std::optional<RestaurantSession>> resolveSession(Ref ref)
{
    ref.watch(authStateProvider);
    SupabaseClient *client = ref.watch(supabaseClientProvider);
    const std::optional<AuthUser> user = client->currentUser();
    if (!user)
        co_return std::nullopt;
    // The oldest active membership: there is no restaurant switcher.
    const RestQuery membership = RestQuery(u"restaurant_members"_s, u"*, restaurants(*)"_s)
                                     .eq(u"user_id"_s, user->id)
                                     .eq(u"status"_s, u"active"_s)
                                     .order(u"created_at"_s, true)
                                     .limit(1);
    const std::optional<QJsonObject> row = co_await client->selectMaybeSingle(membership);
    if (!row)
        co_return std::nullopt;
    co_return RestaurantSession::fromMap(*row);
}

} // namespace

const Provider<AsyncValue<std::optional<RestaurantSession>>> restaurantSessionProvider(resolveSession);

std::optional<RestaurantSession> knownRestaurantSession(ProviderContainer &state)
{
    // A failed re-read keeps the session last read: a server that did not answer says
    // nothing about the member's role, and the departments must not lock on it.
    const auto session = state.read(restaurantSessionProvider);
    return session.value() ? *session.value() : std::nullopt;
}

} // namespace orvenna
