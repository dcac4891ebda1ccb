#include "core/router/routes.h"

#include <algorithm>
#include <stdexcept>

namespace orvenna {

using namespace Qt::StringLiterals;

QUrl Screen::url() const
{
    const QString module
        = feature == u"shell"_s ? u"Orvenna"_s : u"Orvenna/"_s + feature.at(0).toUpper() + feature.mid(1);
    return QUrl(u"qrc:/qt/qml/"_s + module + u'/' + name + u".qml"_s);
}

QString Screen::sourcePath() const
{
    const QString folder = feature == u"shell"_s ? u"shell/qml/"_s : u"features/"_s + feature + u"/presentation/qml/"_s;
    return folder + name + u".qml"_s;
}

const QList<Route> &routes()
{
    using enum RouteAccess;
    const auto legal = [](const QString &document) { return QVariantMap{{u"source"_s, document}}; };
    static const QList<Route> table{
        {u"/starting"_s, Page::Starting, {}, anyone, {u"shell"_s, u"StartingPage"_s}},
        {u"/auth"_s, Page::Auth, {}, signedOut, {u"auth"_s, u"AuthPage"_s}},
        {u"/legal/terms"_s, Page::LegalTerms, u"Termini d'uso"_s, anyone, {u"settings"_s, u"LegalDocumentPage"_s},
            legal(u"assets/legal/terms_it.md"_s)},
        {u"/legal/privacy"_s, Page::LegalPrivacy, u"Informativa privacy"_s, anyone,
            {u"settings"_s, u"LegalDocumentPage"_s}, legal(u"assets/legal/privacy_it.md"_s)},
        {u"/join"_s, Page::Join, {}, anyone, {u"auth"_s, u"JoinPage"_s}},
        {u"/home"_s, Page::Home, {}, signedIn, {u"shell"_s, u"HomePage"_s}},
        {u"/sala"_s, Page::Sala, u"Sala"_s, signedIn, {u"restaurant"_s, u"DepartmentShell"_s}, {},
            {
                {Tab::salaMenu, u"Menu"_s, u"menu_book"_s, u"Menu"_s, {u"menu"_s, u"MenuPage"_s}},
                {Tab::salaOrder, u"Ordine"_s, u"add_circle"_s, u"Nuovo ordine"_s, {u"orders"_s, u"OrderCreatePage"_s}},
                {Tab::salaOutgoing, u"Uscite"_s, u"outbox"_s, u"Ordini in uscita"_s,
                    {u"orders"_s, u"OutgoingOrdersPage"_s}},
                {Tab::salaTables, u"Tavoli"_s, u"table_restaurant"_s, u"Tavoli"_s, {u"tables"_s, u"TablesPage"_s}},
            }},
        {u"/sala/queue"_s, Page::OfflineQueue, u"Ordini in coda"_s, signedIn, {u"orders"_s, u"OfflineQueuePage"_s}},
        {u"/voice"_s, Page::Voice, u"Ordine vocale"_s, signedIn, {u"speech"_s, u"VoiceOrderPage"_s}},
        {u"/kitchen"_s, Page::Kitchen, u"Cucina"_s, signedIn, {u"restaurant"_s, u"DepartmentShell"_s}, {},
            {
                {Tab::kitchenOrders, u"Ordini"_s, u"receipt_long"_s, u"Ordini"_s,
                    {u"kitchen"_s, u"KitchenOrdersPage"_s}},
                {Tab::kitchenMenu, u"Menu"_s, u"menu_book"_s, u"Menu"_s, {u"menu"_s, u"MenuManagementPage"_s}},
                {Tab::kitchenListen, u"Ascolto"_s, u"hearing"_s, u"Ascolto cucina"_s,
                    {u"speech"_s, u"KitchenListenPage"_s}},
            }},
        {u"/employees"_s, Page::Employees, u"Dipendenti"_s, signedIn, {u"employees"_s, u"EmployeesPage"_s}},
        {u"/settings"_s, Page::Settings, u"Impostazioni"_s, signedIn, {u"settings"_s, u"SettingsPage"_s}},
        {u"/settings/devices"_s, Page::Devices, u"Dispositivi"_s, signedIn, {u"settings"_s, u"DevicesPage"_s}},
        {u"/statistics"_s, Page::Statistics, u"Statistiche"_s, signedIn, {u"statistics"_s, u"StatisticsPage"_s}},
    };
    return table;
}

Screen notFoundScreen()
{
    return {u"shell"_s, u"NotFoundPage"_s};
}

std::optional<Route> routeOf(const QString &location)
{
    const QString path = location.section(u'?', 0, 0);
    const auto found = std::find_if(routes().begin(), routes().end(), [&](const Route &r) { return r.path == path; });
    return found == routes().end() ? std::nullopt : std::optional<Route>(*found);
}

std::optional<Route> routeOf(Page page)
{
    const auto found = std::find_if(routes().begin(), routes().end(), [&](const Route &r) { return r.page == page; });
    return found == routes().end() ? std::nullopt : std::optional<Route>(*found);
}

QString locationOf(Page page)
{
    const std::optional<Route> route = routeOf(page);
    if (!route)
        throw std::invalid_argument("locationOf: the page has no route");
    return route->path;
}

QString locationOf(Tab tab)
{
    for (const Route &route : routes()) {
        const auto found
            = std::find_if(route.tabs.begin(), route.tabs.end(), [&](const DepartmentTab &t) { return t.tab == tab; });
        if (found != route.tabs.end())
            return route.path + u"?tab="_s + QString::number(found - route.tabs.begin());
    }
    throw std::invalid_argument("locationOf: the tab is in no department");
}

} // namespace orvenna
