#include "features/menu/application/live_menu_refresh.h"

#include "core/supabase/supabase_providers.h"
#include "features/menu/application/menu_providers.h"

#include <utility>

namespace orvenna {

using namespace Qt::StringLiterals;

LiveMenuRefresh::LiveMenuRefresh(ProviderContainer &state, const QString &restaurantId)
    : m_realtime(state.read(realtimeClientProvider))
{
    const QString filter = u"restaurant_id=eq."_s + restaurantId;
    m_channel = m_realtime->channel(u"menu:"_s + restaurantId, {{u"*"_s, u"menu_items"_s, filter}});
    const auto reread = [&state, restaurantId] { state.invalidate(menuCatalogProvider, restaurantId); };
    QObject::connect(m_channel, &RealtimeChannel::changed, m_channel, reread);
    // Back after a break: changes made meanwhile were not heard. The first join is not
    // one, the catalog was just read.
    QObject::connect(m_channel, &RealtimeChannel::joined, m_channel, [reread, first = true]() mutable {
        if (!std::exchange(first, false))
            reread();
    });
}

LiveMenuRefresh::~LiveMenuRefresh()
{
    if (m_channel)
        m_realtime->removeChannel(m_channel);
}

} // namespace orvenna
