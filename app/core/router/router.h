#pragma once

#include "core/router/routes.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace orvenna {

// Where the application is: a location such as "/home" or "/sala?tab=3" mapped by the
// route table to one page, with a back stack. One guard applies each route's access;
// it runs before every navigation and again on every authentication event.
class Router : public QObject {
    Q_OBJECT
    // The location shown, with its query.
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    // The page of the location ("auth", "home", … or "notFound").
    Q_PROPERTY(QString page READ page NOTIFY locationChanged)
    // The title of that page's bar; empty where the page draws its own.
    Q_PROPERTY(QString title READ title NOTIFY locationChanged)
    // True when back has somewhere to return to.
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY locationChanged)

public:
    static constexpr int maxRedirections = 5;

    explicit Router(std::function<bool()> isSignedIn, QObject *parent = nullptr);

    QString location() const { return m_stack.last(); }
    QString page() const { return pageOf(location()); }
    QString title() const;
    bool canGoBack() const { return m_stack.size() > 1; }
    const QStringList &stack() const { return m_stack; }

    // Replaces the stack with the location (moves between top-level areas).
    Q_INVOKABLE void go(const QString &location);
    // Opens the location on top of the current one; back returns.
    Q_INVOKABLE void push(const QString &location);
    Q_INVOKABLE void back();
    // Runs the guard again on the current location (after an authentication event).
    Q_INVOKABLE void refresh();

    // The page a location shows, "notFound" outside the route table.
    static QString pageOf(const QString &location);
    // The tab of a department's location ("/sala?tab=3", "/kitchen?tab=1"): 0 when
    // missing or not a whole number.
    Q_INVOKABLE static int tabOf(const QString &location);
    // Opens the dining room on a tab.
    void openSala(SalaTab tab) { push(salaLocation(tab)); }

signals:
    void locationChanged();
    // How the page stack changed: "go" (replaced), "push" or "back".
    void navigated(const QString &kind);

private:
    // The location the guard lets through, following at most maxRedirections.
    QString guarded(QString location) const;
    std::optional<QString> redirectOf(const QString &location) const;

    std::function<bool()> m_isSignedIn;
    QStringList m_stack;
};

} // namespace orvenna
