#include "core/router/router.h"

#include <QUrlQuery>

namespace orvenna {

using namespace Qt::StringLiterals;

Router::Router(std::function<bool()> isSignedIn, QObject *parent)
    : QObject(parent)
    , m_isSignedIn(std::move(isSignedIn))
    , m_stack{guarded(locations::home)}
{
}

QString Router::pageOf(const QString &location)
{
    const std::optional<Route> route = routeOf(location);
    return route ? route->page : u"notFound"_s;
}

QString Router::title() const
{
    const std::optional<Route> route = routeOf(location());
    return route ? route->title : QString();
}

int Router::tabOf(const QString &location)
{
    bool ok = false;
    const int tab = QUrlQuery(location.section(u'?', 1)).queryItemValue(u"tab"_s).toInt(&ok);
    return ok ? tab : 0;
}

std::optional<QString> Router::redirectOf(const QString &location) const
{
    // A location outside the table shows the not-found page to whoever is signed in.
    const RouteAccess access = routeOf(location).value_or(Route{.access = RouteAccess::signedIn}).access;
    const bool signedIn = m_isSignedIn();
    if (access == RouteAccess::signedIn && !signedIn)
        return locations::signIn;
    if (access == RouteAccess::signedOut && signedIn)
        return locations::home;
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
