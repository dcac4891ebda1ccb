#include "auth/redirect_allow_list.h"

#include <QUrl>

#include <optional>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

struct Address {
    QString scheme;
    QString host;
    int port = -1;
    QString path; // as sent, percent-encoded
};

int defaultPort(const QString &scheme)
{
    if (scheme == u"http")
        return 80;
    if (scheme == u"https")
        return 443;
    return -1;
}

bool hasDotSegment(const QString &decodedPath)
{
    for (const QStringView segment : QStringView(decodedPath).split(u'/')) {
        if (segment == u"." || segment == u"..")
            return true;
    }
    return false;
}

// The authority runs from "//" to the first "/", "?" or "#".
bool authorityHasAt(const QString &text)
{
    const qsizetype start = text.indexOf(u"//"_s);
    for (qsizetype i = start < 0 ? text.size() : start + 2; i < text.size(); ++i) {
        if (text[i] == u'/' || text[i] == u'?' || text[i] == u'#')
            return false;
        if (text[i] == u'@')
            return true;
    }
    return false;
}

std::optional<Address> parse(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c == u'\\')
            return std::nullopt;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    // "host@other" names other; even an empty user info marks an address meant to mislead.
    if (!url.userInfo().isEmpty() || authorityHasAt(text))
        return std::nullopt;
    if (hasDotSegment(url.path(QUrl::FullyDecoded)))
        return std::nullopt;
    const int port = defaultPort(url.scheme());
    QString path = url.path(QUrl::FullyEncoded);
    if (path.isEmpty() && port != -1)
        path = u"/"_s; // a web address without a path means its root
    return Address{.scheme = url.scheme(), .host = url.host(QUrl::FullyEncoded), .port = url.port(port), .path = path};
}

bool matches(const Address &target, const QString &entry)
{
    const bool prefix = entry.endsWith(u'*');
    const std::optional<Address> allowed = parse(prefix ? entry.chopped(1) : entry);
    if (!allowed || allowed->scheme != target.scheme || allowed->host != target.host || allowed->port != target.port)
        return false;
    return prefix ? target.path.startsWith(allowed->path) : target.path == allowed->path;
}

} // namespace

bool redirectAllowed(const QString &target, const QStringList &allowList)
{
    const std::optional<Address> address = parse(target);
    if (!address)
        return false;
    for (const QString &entry : allowList) {
        if (matches(*address, entry.trimmed()))
            return true;
    }
    return false;
}

} // namespace orvenna::server
