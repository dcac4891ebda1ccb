#include "shell/root_state.h"

#include "core/router/router.h"
#include "core/supabase/supabase_providers.h"
#include "features/orders/application/orders_providers.h"
#include "features/printing/application/print_station_follower.h"
#include "features/restaurant/application/restaurant_providers.h"
#include "shared/ui/message_bar.h"

namespace orvenna {

RootState::RootState(ProviderContainer &state, Router &router, MessageBar &messages, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_messages(messages)
{
    m_reread.setSingleShot(true);
    connect(&m_reread, &QTimer::timeout, this, &RootState::rereadSession);
    m_authEvents = state.watch(authStateProvider, [&router] { router.refresh(); });
    m_session = state.watch(restaurantSessionProvider, [this] { followSession(); });
    router.refresh();
    followSession();
}

RootState::~RootState() = default;

void RootState::followSession()
{
    followReadFailure();
    const auto session = m_state.read(restaurantSessionProvider);
    // While a new read runs the last session stays in force.
    if (session.isLoading() && !session.error())
        return;
    const QString restaurant = session.value() && *session.value() ? (*session.value())->restaurant.id : QString();
    if (restaurant == m_syncedRestaurant)
        return;
    m_syncedRestaurant = restaurant;
    m_bootstrap = restaurant.isEmpty() ? Subscription() : m_state.watch(syncBootstrapProvider, restaurant);
    m_printing = restaurant.isEmpty() ? nullptr : std::make_unique<PrintStationFollower>(m_state, restaurant);
}

void RootState::followReadFailure()
{
    const auto session = m_state.read(restaurantSessionProvider);
    if (session.isLoading())
        return;
    if (!session.error()) {
        m_reread.stop();
        m_rereadBackoff.reset();
        if (!m_shownFailure.isEmpty() && m_messages.text() == m_shownFailure)
            m_messages.dismiss();
        m_shownFailure.clear();
        return;
    }
    if (!m_reread.isActive())
        m_reread.start(m_rereadBackoff.next());
    // Without a session the home page shows the failure itself; with one, the screens
    // go on with it and the bar tells why it may be out of date, once per outage.
    if (m_shownFailure.isEmpty() && session.value() && *session.value()) {
        m_messages.showAppError(std::make_exception_ptr(*session.error()), [this] { rereadSession(); });
        m_shownFailure = m_messages.text();
    }
}

void RootState::rereadSession()
{
    m_reread.stop();
    m_state.invalidate(restaurantSessionProvider);
}

} // namespace orvenna
