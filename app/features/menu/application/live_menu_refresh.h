#pragma once

#include "core/state/provider_container.h"
#include "core/supabase/realtime_client.h"

#include <QPointer>
#include <QString>

#include <memory>

namespace orvenna {

// Reads one restaurant's catalog again whenever one of its dishes changes anywhere, so a
// dish the kitchen marks finished leaves every waiter's menu at once. Lives as long as
// the screen that needs it.
class LiveMenuRefresh {
public:
    LiveMenuRefresh(ProviderContainer &state, const QString &restaurantId);
    ~LiveMenuRefresh();
    LiveMenuRefresh(const LiveMenuRefresh &) = delete;
    LiveMenuRefresh &operator=(const LiveMenuRefresh &) = delete;

private:
    std::shared_ptr<RealtimeClient> m_realtime;
    QPointer<RealtimeChannel> m_channel;
};

} // namespace orvenna
