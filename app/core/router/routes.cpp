#include "core/router/routes.h"

#include <algorithm>

namespace orvenna {

using namespace Qt::StringLiterals;

const QList<Route> &routes()
{
    static const QList<Route> table{
        {u"/starting"_s, u"starting"_s, {}, RouteAccess::anyone},
        {u"/auth"_s, u"auth"_s, {}, RouteAccess::signedOut},
        {u"/legal/terms"_s, u"legalTerms"_s, u"Termini d'uso"_s, RouteAccess::anyone},
        {u"/legal/privacy"_s, u"legalPrivacy"_s, u"Informativa privacy"_s, RouteAccess::anyone},
        {u"/join"_s, u"join"_s, {}, RouteAccess::anyone},
        {u"/home"_s, u"home"_s, {}, RouteAccess::signedIn},
        {u"/sala"_s, u"sala"_s, u"Sala"_s, RouteAccess::signedIn},
        {u"/sala/queue"_s, u"offlineQueue"_s, u"Ordini in coda"_s, RouteAccess::signedIn},
        {u"/voice"_s, u"voice"_s, u"Ordine vocale"_s, RouteAccess::signedIn},
        {u"/kitchen"_s, u"kitchen"_s, u"Cucina"_s, RouteAccess::signedIn},
        {u"/employees"_s, u"employees"_s, u"Dipendenti"_s, RouteAccess::signedIn},
        {u"/settings"_s, u"settings"_s, u"Impostazioni"_s, RouteAccess::signedIn},
        {u"/settings/devices"_s, u"devices"_s, u"Dispositivi"_s, RouteAccess::signedIn},
    };
    return table;
}

std::optional<Route> routeOf(const QString &location)
{
    const QString path = location.section(u'?', 0, 0);
    const auto found = std::find_if(routes().begin(), routes().end(), [&](const Route &r) { return r.path == path; });
    return found == routes().end() ? std::nullopt : std::optional<Route>(*found);
}

QString salaLocation(SalaTab tab)
{
    return locations::diningRoom + u"?tab="_s + QString::number(int(tab));
}

QString kitchenLocation(KitchenTab tab)
{
    return locations::kitchen + u"?tab="_s + QString::number(int(tab));
}

} // namespace orvenna
