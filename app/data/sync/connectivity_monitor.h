#pragma once

#include <QList>
#include <QObject>

namespace orvenna {

enum class ConnectionKind {
    none,
    wifi,
    ethernet,
    mobile,
    bluetooth,
    vpn,
    other,
};

// True when some kind is a real connection.
bool hasConnection(const QList<ConnectionKind> &kinds);

// Reports the device's current network connections and each change of them.
class ConnectivityMonitor : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The connection kinds right now; [none] when the device is offline.
    virtual QList<ConnectionKind> currentKinds() const = 0;

signals:
    void kindsChanged(const QList<orvenna::ConnectionKind> &kinds);
};

} // namespace orvenna
