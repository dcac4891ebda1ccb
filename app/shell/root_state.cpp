#include "shell/root_state.h"

#include "core/router/router.h"
#include "core/supabase/supabase_providers.h"
#include "features/orders/application/offline_providers.h"
#include "features/restaurant/application/restaurant_session_provider.h"

namespace orvenna {

RootState::RootState(ProviderContainer &state, Router &router, QObject *parent)
    : QObject(parent)
    , m_state(state)
{
    m_authEvents = state.watch(authStateProvider, [&router] { router.refresh(); });
    m_session = state.watch(restaurantSessionProvider, [this] { followSession(); });
    router.refresh();
    followSession();
}

void RootState::followSession()
{
    const auto session = m_state.read(restaurantSessionProvider);
    // While a new read runs the last session stays in force.
    if (session.isLoading() && !session.error())
        return;
    const QString restaurant = session.value() && *session.value() ? (*session.value())->restaurant.id : QString();
    if (restaurant == m_syncedRestaurant)
        return;
    m_syncedRestaurant = restaurant;
    m_bootstrap = restaurant.isEmpty() ? Subscription() : m_state.watch(syncBootstrapProvider, restaurant);
}

} // namespace orvenna
