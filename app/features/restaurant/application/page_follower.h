#pragma once

#include "core/state/provider_container.h"
#include "core/state/subscription.h"
#include "features/restaurant/application/restaurant_providers.h"
#include "shared/ui/page_state.h"

#include <QString>

#include <functional>
#include <optional>
#include <type_traits>

namespace orvenna {

// The audience of a page kept to the owner: told by role, not by permission.
inline bool ownerOnly(const RestaurantSession &session)
{
    return session.member.role == MemberRole::owner;
}

namespace detail {
// What a page shows of a followed value: an AsyncValue's data, or a plain value itself.
template <typename V> struct FollowedData {
    using Type = V;
};
template <typename T> struct FollowedData<AsyncValue<T>> {
    using Type = T;
};
} // namespace detail

// What one page of a restaurant follows: the current session and, while the member may
// see the page, one value of a family provider for the session's restaurant (its
// tables, its catalog, its staff…), from which it computes the page's `PageState`.
//
// One rule for data that goes stale: rows once read stay on screen through every later
// read, also one that fails; the failure is then told beside them (`errorMessage`). A
// page with no rows to keep (nothing read yet, or nothing there) shows the failure
// itself: `Error`.
// A member the page is not for never has the value read at all.
template <typename P> class PageFollower {
public:
    using Value = typename P::Value;
    using Data = typename detail::FollowedData<Value>::Type;
    // Who the page is for; everybody in a restaurant when none is given.
    using Audience = std::function<bool(const RestaurantSession &)>;
    // Whether the data read leaves the page with nothing to show; lists (and a feed's
    // items) by their length when none is given.
    using Emptiness = std::function<bool(const Data &)>;

    // `changed` runs after every change of the session or the value; the page shows its
    // first state itself, once it is built.
    PageFollower(ProviderContainer &state, const P &provider, std::function<void()> changed, Audience audience = {},
        Emptiness emptiness = {})
        : m_state(state)
        , m_provider(provider)
        , m_audience(std::move(audience))
        , m_emptiness(std::move(emptiness))
    {
        m_session = m_state.watch(restaurantSessionProvider, [this] { followSession(); });
        followSession();
        m_changed = std::move(changed);
    }

    // Runs when the page starts to follow another restaurant (or none), before
    // `changed`: what the page keeps per row of the last one (its busy rows) goes.
    void onRestaurantChanged(std::function<void()> hook) { m_restaurantChanged = std::move(hook); }

    PageState::State state() const { return m_shown; }
    const std::optional<RestaurantSession> &session() const { return m_current; }
    // The restaurant whose value is followed: empty without a session or for a member
    // the page is not for.
    const QString &restaurantId() const { return m_restaurantId; }
    // The data to show: the last read, kept through later reads and failures; none
    // before the first read.
    const std::optional<Data> &data() const { return m_data; }
    // The failure of the last read, empty when it did not fail.
    const QString &errorMessage() const { return m_errorMessage; }
    // The value is read again while the rows of the last read stay on screen.
    bool refreshing() const { return m_refreshing; }

    void reload() const
    {
        if (!m_restaurantId.isEmpty())
            m_state.invalidate(m_provider, m_restaurantId);
    }

private:
    void followSession()
    {
        m_current = knownRestaurantSession(m_state);
        const bool allowed = m_current && (!m_audience || m_audience(*m_current));
        const QString restaurant = allowed ? m_current->restaurant.id : QString();
        if (restaurant != m_restaurantId) {
            m_restaurantId = restaurant;
            m_data.reset();
            m_value = restaurant.isEmpty() ? Subscription() : m_state.watch(m_provider, restaurant, [this] { read(); });
            if (m_restaurantChanged)
                m_restaurantChanged();
        }
        if (allowed) {
            read();
            return;
        }
        m_errorMessage.clear();
        m_refreshing = false;
        show(m_current ? PageState::NotAllowed : PageState::NoSession);
    }

    void read()
    {
        const Value value = m_state.read(m_provider, m_restaurantId);
        if constexpr (std::is_same_v<Value, Data>) {
            // A plain value is there as soon as it is asked for.
            m_data = value;
            show(PageState::Ready);
            return;
        } else {
            readAsync(value);
        }
    }

    void readAsync(const Value &value)
    {
        if (value.value())
            m_data = *value.value();
        m_errorMessage = value.error() ? value.error()->message() : QString();
        m_refreshing = m_data && value.isLoading();
        if (m_data && !isEmpty(*m_data))
            show(PageState::Ready);
        else if (value.error())
            show(PageState::Error);
        else
            show(m_data ? PageState::Empty : PageState::Loading);
    }

    bool isEmpty(const Data &data) const
    {
        if (m_emptiness)
            return m_emptiness(data);
        if constexpr (requires { data.isEmpty(); })
            return data.isEmpty();
        else if constexpr (requires { data.items.isEmpty(); })
            return data.items.isEmpty();
        else
            return false;
    }

    void show(PageState::State shown)
    {
        m_shown = shown;
        if (m_changed)
            m_changed();
    }

    ProviderContainer &m_state;
    const P &m_provider;
    Audience m_audience;
    Emptiness m_emptiness;
    std::function<void()> m_changed;
    std::function<void()> m_restaurantChanged;
    std::optional<RestaurantSession> m_current;
    QString m_restaurantId;
    std::optional<Data> m_data;
    QString m_errorMessage;
    bool m_refreshing = false;
    PageState::State m_shown = PageState::Loading;
    Subscription m_value;
    Subscription m_session;
};

} // namespace orvenna
