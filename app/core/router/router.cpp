#include "core/router/router.h"

#include <QHash>
#include <QUrl>
#include <QUrlQuery>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

QString pathOf(const QString &location)
{
    return location.section(u'?', 0, 0);
}

const QHash<QString, QString> &routes()
{
    static const QHash<QString, QString> table{
        {u"/auth"_s, u"auth"_s},
        {u"/legal/terms"_s, u"legalTerms"_s},
        {u"/legal/privacy"_s, u"legalPrivacy"_s},
        {u"/join"_s, u"join"_s},
        {u"/home"_s, u"home"_s},
        {u"/sala"_s, u"sala"_s},
        {u"/voice"_s, u"voice"_s},
        {u"/kitchen"_s, u"kitchen"_s},
        {u"/employees"_s, u"employees"_s},
        {u"/settings"_s, u"settings"_s},
        {u"/settings/devices"_s, u"devices"_s},
    };
    return table;
}

} // namespace

Router::Router(std::function<bool()> isSignedIn, QObject *parent)
    : QObject(parent)
    , m_isSignedIn(std::move(isSignedIn))
    , m_stack{guarded(u"/home"_s)}
{
}

QString Router::pageOf(const QString &location)
{
    return routes().value(pathOf(location), u"notFound"_s);
}

int Router::salaTab(const QString &location)
{
    bool ok = false;
    const int tab = QUrlQuery(location.section(u'?', 1)).queryItemValue(u"tab"_s).toInt(&ok);
    return ok ? tab : 0;
}

std::optional<QString> Router::redirectOf(const QString &location) const
{
    const QString path = pathOf(location);
    if (!m_isSignedIn()) {
        if (path == u"/auth" || path == u"/join" || path.startsWith(u"/legal/"))
            return std::nullopt;
        return u"/auth"_s;
    }
    if (path == u"/auth")
        return u"/home"_s;
    return std::nullopt;
}

QString Router::guarded(QString location) const
{
    for (int redirection = 0; redirection < maxRedirections; ++redirection) {
        const std::optional<QString> next = redirectOf(location);
        if (!next)
            break;
        location = *next;
    }
    return location;
}

void Router::go(const QString &location)
{
    m_stack = {guarded(location)};
    emit locationChanged();
    emit navigated(u"go"_s);
}

void Router::push(const QString &location)
{
    const QString target = guarded(location);
    // A redirection is a move elsewhere, not a page on top.
    if (target != location) {
        go(target);
        return;
    }
    m_stack.append(target);
    emit locationChanged();
    emit navigated(u"push"_s);
}

void Router::back()
{
    if (!canGoBack())
        return;
    m_stack.removeLast();
    emit locationChanged();
    emit navigated(u"back"_s);
}

void Router::refresh()
{
    const QString target = guarded(location());
    if (target != location())
        go(target);
}

} // namespace orvenna
