#pragma once

#include "data/sync/connectivity_monitor.h"

namespace orvenna {

// The connectivity monitor backed by the platform's network information. Without a
// backend for this platform the device is taken to be online, so queued work is
// still tried and the backend's own failures decide.
class NetworkConnectivityMonitor : public ConnectivityMonitor {
    Q_OBJECT

public:
    explicit NetworkConnectivityMonitor(QObject *parent = nullptr);

    QList<ConnectionKind> currentKinds() const override;
};

} // namespace orvenna
