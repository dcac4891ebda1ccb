#pragma once

#include "data/sync/connectivity_monitor.h"

// A connectivity monitor whose connections the test sets; report() also announces them.
class ScriptedConnectivity : public orvenna::ConnectivityMonitor {
public:
    QList<orvenna::ConnectionKind> currentKinds() const override { return kinds; }

    void report(const QList<orvenna::ConnectionKind> &now)
    {
        kinds = now;
        emit kindsChanged(now);
    }

    QList<orvenna::ConnectionKind> kinds{orvenna::ConnectionKind::wifi};
};
