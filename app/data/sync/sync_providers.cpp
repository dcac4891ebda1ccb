#include "data/sync/sync_providers.h"

#include "data/sync/network_connectivity_monitor.h"

namespace orvenna {

const Provider<std::shared_ptr<AppDatabase>> appDatabaseProvider([](Ref) { return std::make_shared<AppDatabase>(); });

const Provider<std::shared_ptr<ConnectivityMonitor>> connectivityMonitorProvider(
    [](Ref) -> std::shared_ptr<ConnectivityMonitor> { return std::make_shared<NetworkConnectivityMonitor>(); });

const FeedProvider<QList<ConnectionKind>> connectivityProvider([](FeedRef<QList<ConnectionKind>> feed) {
    const std::shared_ptr<ConnectivityMonitor> monitor = feed.watch(connectivityMonitorProvider);
    feed.setData(monitor->currentKinds());
    const auto changed = QObject::connect(monitor.get(), &ConnectivityMonitor::kindsChanged, monitor.get(),
        [feed](const QList<ConnectionKind> &kinds) { feed.setData(kinds); });
    feed.onDispose([changed] { QObject::disconnect(changed); });
});

const Provider<bool> isOnlineProvider([](Ref ref) {
    const AsyncValue<QList<ConnectionKind>> kinds = ref.watch(connectivityProvider);
    if (!kinds.value() || kinds.error())
        return true;
    return hasConnection(*kinds.value());
});

} // namespace orvenna
