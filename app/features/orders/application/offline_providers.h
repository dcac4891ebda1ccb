#pragma once

#include "core/state/provider_container.h"
#include "data/local/app_database.h"
#include "data/sync/connectivity_monitor.h"
#include "data/sync/sync_service.h"

#include <memory>

namespace orvenna {

// The local database in the user's documents folder.
extern const Provider<std::shared_ptr<AppDatabase>> appDatabaseProvider;
// The one connectivity monitor of the process.
extern const Provider<std::shared_ptr<ConnectivityMonitor>> connectivityMonitorProvider;
extern const Provider<std::shared_ptr<SyncService>> syncServiceProvider;
// The current connection kinds, following every change.
extern const FeedProvider<QList<ConnectionKind>> connectivityProvider;
// True unless the connection kinds are known and all "none".
extern const Provider<bool> isOnlineProvider;
// Per restaurant: its offline queue, pending and given-up orders alike, oldest first,
// read again whenever an order is queued, sent, refused, retried or discarded.
extern const FeedFamilyProvider<QList<PendingOperation>> offlineQueueProvider;
// Per restaurant: while it exists, the restaurant's offline queue is replayed at once,
// whenever a connection or the backend comes back (a call answered again, a feed
// re-joined) and, while rows stay unsent, after growing pauses.
extern const FamilyProvider<bool> syncBootstrapProvider;

} // namespace orvenna
