#pragma once

#include "core/state/provider_container.h"
#include "core/state/subscription.h"
#include "features/restaurant/application/restaurant_providers.h"

#include <QList>
#include <QString>

#include <functional>

namespace orvenna {

// How far a page kept to the owner got with its list.
enum class OwnerListState { NoSession, NotAllowed, Loading, Error, Empty, Ready };

// One list of the current restaurant (its staff, its devices) as a page kept to the owner
// reads it. The owner is told by role, not by permission, and the list is watched for
// the owner only: nobody else's page ever asks the backend for it. Follows the session,
// so another restaurant or another role takes effect at once.
template <typename Record> class OwnerList {
public:
    using Source = FamilyProvider<AsyncValue<QList<Record>>>;

    // `changed` runs after every change of what the list shows; the page shows the first
    // state itself, once it is built.
    OwnerList(ProviderContainer &state, const Source &source, std::function<void()> changed)
        : m_state(state)
        , m_source(source)
        , m_session(state.watch(restaurantSessionProvider, [this] { followSession(); }))
    {
        followSession();
        m_changed = std::move(changed);
    }

    OwnerListState state() const { return m_shown; }
    // The failure to read the list, empty when none.
    const QString &errorMessage() const { return m_errorMessage; }
    // The list is read again while its last rows are still shown.
    bool refreshing() const { return m_refreshing; }
    // The rows as last read without failure.
    const QList<Record> &records() const { return m_records; }
    // The owner's restaurant, empty for anybody else.
    const QString &restaurantId() const { return m_restaurantId; }

    void reload()
    {
        if (!m_restaurantId.isEmpty())
            m_state.invalidate(m_source, m_restaurantId);
    }

private:
    void followSession()
    {
        const auto session = knownRestaurantSession(m_state);
        const bool owner = session && session->member.role == MemberRole::owner;
        const QString restaurant = owner ? session->restaurant.id : QString();
        if (restaurant != m_restaurantId) {
            m_restaurantId = restaurant;
            m_list = restaurant.isEmpty() ? Subscription() : m_state.watch(m_source, restaurant, [this] { read(); });
        }
        if (owner) {
            read();
            return;
        }
        m_errorMessage.clear();
        m_records.clear();
        m_refreshing = false;
        show(session ? OwnerListState::NotAllowed : OwnerListState::NoSession);
    }

    void read()
    {
        const auto list = m_state.read(m_source, m_restaurantId);
        const bool failed = list.error().has_value();
        OwnerListState shown = OwnerListState::Loading;
        if (failed)
            shown = OwnerListState::Error;
        else if (list.value())
            shown = list.value()->isEmpty() ? OwnerListState::Empty : OwnerListState::Ready;
        m_errorMessage = failed ? list.error()->message() : QString();
        m_records = list.value() && !failed ? *list.value() : QList<Record>();
        m_refreshing = list.isLoading() && list.value().has_value();
        show(shown);
    }

    void show(OwnerListState shown)
    {
        m_shown = shown;
        if (m_changed)
            m_changed();
    }

    ProviderContainer &m_state;
    const Source &m_source;
    std::function<void()> m_changed;
    QString m_restaurantId;
    OwnerListState m_shown = OwnerListState::Loading;
    QString m_errorMessage;
    QList<Record> m_records;
    bool m_refreshing = false;
    Subscription m_list;
    Subscription m_session;
};

} // namespace orvenna
