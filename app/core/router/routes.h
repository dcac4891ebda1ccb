#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace orvenna {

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

// One place of the application: its path, the page that shows it, the title of that
// page's bar and who may open it.
struct Route {
    QString path;
    QString page;
    QString title;
    RouteAccess access;
};

// Every route of the application.
const QList<Route> &routes();
// The route of a location ("/sala?tab=1" is "/sala"), none outside the table.
std::optional<Route> routeOf(const QString &location);

// The dining room's tabs, in the order of its bar.
enum class SalaTab { menu = 0, order = 1, outgoing = 2, tables = 3 };

// "/sala?tab=N" for a tab.
QString salaLocation(SalaTab tab);

// The kitchen's tabs, in the order of its bar.
enum class KitchenTab { orders = 0, menu = 1, listening = 2 };

// "/kitchen?tab=N" for a tab.
QString kitchenLocation(KitchenTab tab);

namespace locations {
// Shown while the stored sign-in is being checked at start.
inline const QString starting = QStringLiteral("/starting");
inline const QString signIn = QStringLiteral("/auth");
inline const QString home = QStringLiteral("/home");
inline const QString join = QStringLiteral("/join");
inline const QString diningRoom = QStringLiteral("/sala");
inline const QString offlineQueue = QStringLiteral("/sala/queue");
inline const QString kitchen = QStringLiteral("/kitchen");
inline const QString employees = QStringLiteral("/employees");
inline const QString settings = QStringLiteral("/settings");
inline const QString devices = QStringLiteral("/settings/devices");
inline const QString privacy = QStringLiteral("/legal/privacy");
inline const QString terms = QStringLiteral("/legal/terms");
} // namespace locations

} // namespace orvenna
