#include "shell/online_status.h"

#include "data/sync/sync_providers.h"
#include "shared/ui/app_context.h"

namespace orvenna {

OnlineStatus::OnlineStatus(QObject *parent)
    : QObject(parent)
{
    ProviderContainer &state = AppContext::current().state;
    m_source = state.watch(isOnlineProvider, [this, &state] {
        const bool online = state.read(isOnlineProvider);
        if (online != m_online) {
            m_online = online;
            emit onlineChanged();
        }
    });
    m_online = state.read(isOnlineProvider);
}

} // namespace orvenna
