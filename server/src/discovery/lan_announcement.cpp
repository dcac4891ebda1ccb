#include "discovery/lan_announcement.h"

#include <QHostInfo>

#include <cstdio>

namespace orvenna::server {

using namespace Qt::StringLiterals;

LanAnnouncement::LanAnnouncement(quint16 port, bool tls, QObject *parent)
    : QObject(parent)
{
    // Avahi renames the service itself when another server on the network has this name.
    const QString name = u"Orvenna su %1"_s.arg(QHostInfo::localHostName());
    m_publisher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&m_publisher, &QProcess::errorOccurred, this, [](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            std::fprintf(
                stderr, "orvenna-server: not announced on the local network: avahi-publish is not installed\n");
    });
    connect(&m_publisher, &QProcess::finished, this, [](int code, QProcess::ExitStatus status) {
        if (status == QProcess::NormalExit && code != 0)
            std::fprintf(stderr, "orvenna-server: not announced on the local network: no mDNS daemon answers\n");
    });
    m_publisher.start(u"avahi-publish"_s,
        {u"--service"_s, name, u"_orvenna._tcp"_s, QString::number(port), u"path=/"_s,
            tls ? u"scheme=https"_s : u"scheme=http"_s});
}

LanAnnouncement::~LanAnnouncement()
{
    // The publisher withdraws the announcement when it is asked to end.
    m_publisher.terminate();
    if (!m_publisher.waitForFinished(2000))
        m_publisher.kill();
    m_publisher.waitForFinished(1000);
}

} // namespace orvenna::server
