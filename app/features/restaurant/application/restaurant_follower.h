#pragma once

#include "core/state/provider_container.h"
#include "core/state/subscription.h"
#include "features/restaurant/application/restaurant_providers.h"

#include <QString>

#include <functional>
#include <optional>

namespace orvenna {

// What a screen of one restaurant follows: the current session and, for its restaurant,
// one value of a family provider (its tables, its catalog, its orders…). `changed` runs
// whenever either moves; the value is followed only while there is a restaurant.
template <typename P> class RestaurantFollower {
public:
    RestaurantFollower(ProviderContainer &state, const P &provider, std::function<void()> changed)
        : m_state(state)
        , m_provider(provider)
        , m_changed(std::move(changed))
    {
        m_session = m_state.watch(restaurantSessionProvider, [this] { followSession(); });
        followSession();
    }

    const std::optional<RestaurantSession> &session() const { return m_current; }
    // Empty without a session.
    const QString &restaurantId() const { return m_restaurantId; }
    typename P::Value value() const { return m_state.read(m_provider, m_restaurantId); }
    void reload() const
    {
        if (!m_restaurantId.isEmpty())
            m_state.invalidate(m_provider, m_restaurantId);
    }

private:
    void followSession()
    {
        m_current = knownRestaurantSession(m_state);
        const QString restaurant = m_current ? m_current->restaurant.id : QString();
        if (restaurant != m_restaurantId) {
            m_restaurantId = restaurant;
            m_value = restaurant.isEmpty() ? Subscription() : m_state.watch(m_provider, restaurant, m_changed);
        }
        m_changed();
    }

    ProviderContainer &m_state;
    const P &m_provider;
    std::function<void()> m_changed;
    Subscription m_session;
    Subscription m_value;
    std::optional<RestaurantSession> m_current;
    QString m_restaurantId;
};

} // namespace orvenna
