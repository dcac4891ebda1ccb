#pragma once

#include "core/state/provider_container.h"
#include "data/local/app_database.h"
#include "data/sync/connectivity_monitor.h"

#include <memory>

namespace orvenna {

// The local database in the user's documents folder.
extern const Provider<std::shared_ptr<AppDatabase>> appDatabaseProvider;
// The one connectivity monitor of the process.
extern const Provider<std::shared_ptr<ConnectivityMonitor>> connectivityMonitorProvider;
// The current connection kinds, following every change.
extern const FeedProvider<QList<ConnectionKind>> connectivityProvider;
// True unless the connection kinds are known and all "none".
extern const Provider<bool> isOnlineProvider;

} // namespace orvenna
