#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

namespace orvenna {

namespace Pages {
Q_NAMESPACE

// The pages of the application, one per route; QML names them as Pages.Settings.
enum class Page {
    Starting,
    Auth,
    LegalTerms,
    LegalPrivacy,
    Join,
    Home,
    Sala,
    OfflineQueue,
    Voice,
    Kitchen,
    Employees,
    Settings,
    Devices,
    Statistics,
    // Any location outside the table.
    NotFound,
};
Q_ENUM_NS(Page)

} // namespace Pages

using Pages::Page;

// Who may open a route. Finer access (which role enters which department) is decided by
// the page itself.
enum class RouteAccess {
    // Signed out only: a signed-in user is sent home.
    signedOut,
    // Signed in or not.
    anyone,
    // Signed in only: anybody else is sent to sign-in.
    signedIn,
};

// The QML file that draws a page or a tab: a file of the feature's presentation ("shell"
// for the program's own pages), in the QML module the feature builds.
struct Screen {
    QString feature;
    QString name;

    // "qrc:/qt/qml/Orvenna/Settings/SettingsPage.qml".
    QUrl url() const;
    // The file in the source tree, relative to app/: "features/settings/presentation/qml/SettingsPage.qml".
    QString sourcePath() const;
};

// The tabs of the departments, each a place of its own for shortcuts and first steps.
enum class Tab { salaMenu, salaOrder, salaOutgoing, salaTables, kitchenOrders, kitchenMenu, kitchenListen };

// One tab of a department's bottom bar: its name and icon there, the title of the
// department's bar while it is shown, and its screen.
struct DepartmentTab {
    Tab tab;
    QString label;
    QString icon;
    QString title;
    Screen screen;
};

// One place of the application: its path, its page, the title of that page's bar, who
// may open it, the screen that draws it with what it is opened with, and for a
// department the tabs in the order of its bar.
struct Route {
    QString path;
    Page page;
    QString title;
    RouteAccess access;
    Screen screen;
    QVariantMap arguments = {};
    QList<DepartmentTab> tabs = {};
};

// Every route of the application.
const QList<Route> &routes();
// The screen of a location outside the table.
Screen notFoundScreen();
// The route of a location ("/sala?tab=1" is "/sala"), none outside the table.
std::optional<Route> routeOf(const QString &location);
// The route of a page; NotFound has none.
std::optional<Route> routeOf(Page page);
// The path of a page: "/settings" for Settings.
QString locationOf(Page page);
// The department's location opened on a tab: "/sala?tab=3" for the tables.
QString locationOf(Tab tab);

} // namespace orvenna
