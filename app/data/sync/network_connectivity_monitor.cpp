#include "data/sync/network_connectivity_monitor.h"

#include <QNetworkInformation>

namespace orvenna {

namespace {

QNetworkInformation *networkInformation()
{
    static const bool loaded = QNetworkInformation::loadDefaultBackend();
    return loaded ? QNetworkInformation::instance() : nullptr;
}

ConnectionKind kindOf(QNetworkInformation::TransportMedium medium)
{
    switch (medium) {
    case QNetworkInformation::TransportMedium::WiFi:
        return ConnectionKind::wifi;
    case QNetworkInformation::TransportMedium::Ethernet:
        return ConnectionKind::ethernet;
    case QNetworkInformation::TransportMedium::Cellular:
        return ConnectionKind::mobile;
    case QNetworkInformation::TransportMedium::Bluetooth:
        return ConnectionKind::bluetooth;
    case QNetworkInformation::TransportMedium::Unknown:
        break;
    }
    return ConnectionKind::other;
}

} // namespace

NetworkConnectivityMonitor::NetworkConnectivityMonitor(QObject *parent)
    : ConnectivityMonitor(parent)
{
    QNetworkInformation *info = networkInformation();
    if (!info)
        return;
    const auto notify = [this] { emit kindsChanged(currentKinds()); };
    connect(info, &QNetworkInformation::reachabilityChanged, this, notify);
    connect(info, &QNetworkInformation::transportMediumChanged, this, notify);
}

QList<ConnectionKind> NetworkConnectivityMonitor::currentKinds() const
{
    const QNetworkInformation *info = networkInformation();
    if (!info)
        return {ConnectionKind::other};
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
        return {ConnectionKind::none};
    case QNetworkInformation::Reachability::Unknown:
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        break;
    }
    return {kindOf(info->transportMedium())};
}

} // namespace orvenna
