#include "features/menu/application/live_menu_refresh.h"

#include "core/supabase/supabase_providers.h"
#include "features/menu/application/menu_providers.h"

namespace orvenna {

using namespace Qt::StringLiterals;

LiveMenuRefresh::LiveMenuRefresh(ProviderContainer &state, const QString &restaurantId)
    : m_realtime(state.read(realtimeClientProvider))
{
    const QString filter = u"restaurant_id=eq."_s + restaurantId;
    // A topic of its own: several screens may follow one menu, and a screen that closes
    // leaves only its own channel.
    static int opened = 0;
    const QString topic = u"menu:%1:%2"_s.arg(restaurantId).arg(++opened);
    m_channel = m_realtime->channel(topic, {{u"*"_s, u"menu_items"_s, filter}});
    const auto reread = [&state, restaurantId] { state.invalidate(menuCatalogProvider, restaurantId); };
    QObject::connect(m_channel, &RealtimeChannel::changed, m_channel, reread);
    // Changes made before the channel joined, between the catalog's read and the join or
    // while the socket was away, were not heard: read it again on every join.
    QObject::connect(m_channel, &RealtimeChannel::joined, m_channel, reread);
}

LiveMenuRefresh::~LiveMenuRefresh()
{
    if (m_channel)
        m_realtime->removeChannel(m_channel);
}

} // namespace orvenna
