#pragma once

#include <QObject>
#include <QProcess>
#include <QString>

namespace orvenna::server {

// The server's announcement on the local network: a `_orvenna._tcp` service with its
// port and, in TXT records, the path and scheme the programs connect with. Avahi's own
// publisher holds the announcement for as long as it runs, and it runs as long as this
// object lives; without an mDNS daemon (a container, no Avahi) it says so once and the
// server goes on unannounced.
class LanAnnouncement : public QObject {
public:
    LanAnnouncement(quint16 port, bool tls, QObject *parent = nullptr);
    ~LanAnnouncement() override;

private:
    QProcess m_publisher;
};

} // namespace orvenna::server
