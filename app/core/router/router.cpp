#include "core/router/router.h"

#include <QUrlQuery>
#include <QtGlobal>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

// The route of a page asked for by a screen; NotFound has none to open.
std::optional<Route> routedPage(Page page)
{
    const std::optional<Route> route = routeOf(page);
    if (!route)
        qWarning("Router: a page without a route cannot be opened");
    return route;
}

} // namespace

Router::Router(std::function<bool()> isSignedIn, QObject *parent)
    : QObject(parent)
    , m_isSignedIn(std::move(isSignedIn))
    , m_stack{guarded(locationOf(Page::Home))}
{
}

Page Router::pageOf(const QString &location)
{
    const std::optional<Route> route = routeOf(location);
    return route ? route->page : Page::NotFound;
}

QString Router::title() const
{
    const std::optional<Route> route = routeOf(location());
    return route ? route->title : QString();
}

QString Router::screen() const
{
    const std::optional<Route> route = routeOf(location());
    return (route ? route->screen : notFoundScreen()).url().toString();
}

QVariantMap Router::screenArguments() const
{
    const std::optional<Route> route = routeOf(location());
    QVariantMap arguments = route ? route->arguments : QVariantMap();
    arguments.insert(u"title"_s, title());
    return arguments;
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
        return locationOf(Page::Auth);
    if (access == RouteAccess::signedOut && signedIn)
        return locationOf(Page::Home);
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
    emit navigated(Move::Replaced);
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
    emit navigated(Move::Pushed);
}

void Router::back()
{
    if (!canGoBack())
        return;
    m_stack.removeLast();
    emit locationChanged();
    emit navigated(Move::Back);
}

void Router::open(Page page)
{
    if (const std::optional<Route> route = routedPage(page))
        push(route->path);
}

void Router::goTo(Page page)
{
    if (const std::optional<Route> route = routedPage(page))
        go(route->path);
}

void Router::refresh()
{
    const QString target = guarded(location());
    if (target != location())
        go(target);
}

} // namespace orvenna
