#include "core/connection/lan_search.h"

#include "core/errors/app_exception.h"

#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>

#include <qcoro/qcoroprocess.h>

#include <algorithm>
#include <memory>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

// The browser ends once the daemon's cache is read; a daemon that hangs must not keep
// the page searching.
constexpr int kSearchTimeoutMs = 10000;

AppException searchUnavailable()
{
    return AppException(u"LAN_SEARCH_UNAVAILABLE"_s,
        u"La ricerca nella rete locale non è disponibile su questo computer (manca il servizio mDNS Avahi): "
        u"scrivi l'indirizzo del server."_s);
}

// avahi-browse writes a name's bytes outside letters and digits as \DDD (decimal), and
// a dot or backslash of the name as \. or \\.
QString unescaped(const QString &field)
{
    const QByteArray raw = field.toUtf8();
    QByteArray bytes;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            bytes.append(raw[i]);
            continue;
        }
        const QByteArray digits = raw.mid(i + 1, 3);
        if (digits.size() == 3
            && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            bytes.append(char(digits.toInt()));
            i += 3;
        } else {
            bytes.append(raw[++i]);
        }
    }
    return QString::fromUtf8(bytes);
}

// "key=value" out of the TXT field, a list of quoted strings.
QString txtValue(const QString &txt, const QString &key)
{
    const QRegularExpression pair(u"\"%1=([^\"]*)\""_s.arg(QRegularExpression::escape(key)));
    return pair.match(txt).captured(1);
}

} // namespace

QList<FoundServer> foundServers(const QByteArray &browserOutput)
{
    QList<FoundServer> found;
    for (const QByteArray &line : browserOutput.split('\n')) {
        // =;IFACE;PROTOCOL;NAME;TYPE;DOMAIN;HOST;ADDRESS;PORT;TXT
        const QStringList fields = QString::fromUtf8(line).split(u';');
        if (fields.size() < 10 || fields[0] != u"=")
            continue;
        const QHostAddress address(fields[7]);
        bool portRead = false;
        const int port = fields[8].toInt(&portRead);
        if (address.isNull() || !portRead || port <= 0 || port > 65535)
            continue;
        const QString txt = fields.mid(9).join(u';');
        QUrl url;
        url.setScheme(txtValue(txt, u"scheme"_s) == u"https" ? u"https"_s : u"http"_s);
        url.setHost(address.toString());
        url.setPort(port);
        if (const QString path = txtValue(txt, u"path"_s); path.startsWith(u'/') && path != u"/")
            url.setPath(path);
        const QString name = unescaped(fields[3]);
        const auto same
            = std::find_if(found.begin(), found.end(), [&](const FoundServer &s) { return s.name == name; });
        const bool ipv4 = address.protocol() == QAbstractSocket::IPv4Protocol;
        if (same == found.end())
            found.append({name, url});
        else if (ipv4)
            same->url = url;
    }
    return found;
}

QCoro::Task<QList<FoundServer>> searchLocalNetwork()
{
    auto browser = std::make_unique<QProcess>();
    browser->setProcessChannelMode(QProcess::SeparateChannels);
    // Built beforehand: g++ 12 miscompiles braced temporaries inside co_await.
    const QString program = u"avahi-browse"_s;
    const QStringList arguments{
        u"--resolve"_s, u"--parsable"_s, u"--terminate"_s, u"--no-db-lookup"_s, u"_orvenna._tcp"_s};
    co_await qCoro(*browser).start(program, arguments);
    if (browser->state() == QProcess::NotRunning && browser->error() == QProcess::FailedToStart)
        throw searchUnavailable();
    const bool finished = co_await qCoro(*browser).waitForFinished(kSearchTimeoutMs);
    if (!finished) {
        browser->kill();
        co_await qCoro(*browser).waitForFinished();
        throw searchUnavailable();
    }
    if (browser->exitStatus() != QProcess::NormalExit || browser->exitCode() != 0)
        throw searchUnavailable();
    co_return foundServers(browser->readAllStandardOutput());
}

} // namespace orvenna
