#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace orvenna {

// A server that announced itself on the local network.
struct FoundServer {
    QString name; // as announced, "Orvenna su cassa"
    QUrl url;
};

// The servers announced as `_orvenna._tcp` on the local network, through the Avahi
// daemon (its browser, run once to the end of its cache). Throws an AppException saying
// so when there is no mDNS daemon to ask (another system, a container): the address
// can still be typed.
QCoro::Task<QList<FoundServer>> searchLocalNetwork();

// The servers in avahi-browse's parsable, resolved output: one per name, IPv4 first.
QList<FoundServer> foundServers(const QByteArray &browserOutput);

} // namespace orvenna
