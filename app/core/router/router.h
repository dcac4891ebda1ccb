#pragma once

#include "core/router/routes.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace orvenna {

// Where the application is: a location such as "/home" or "/sala?tab=3" mapped by the
// route table to one page, with a back stack. One guard applies each route's access;
// it runs before every navigation and again on every authentication event.
class Router : public QObject {
    Q_OBJECT
    // The location shown, with its query.
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    // The page of the location; NotFound outside the route table.
    Q_PROPERTY(orvenna::Pages::Page page READ page NOTIFY locationChanged)
    // The title of that page's bar; empty where the page draws its own.
    Q_PROPERTY(QString title READ title NOTIFY locationChanged)
    // The address of the QML file that draws the page, as the page stack takes it.
    Q_PROPERTY(QString screen READ screen NOTIFY locationChanged)
    // What the page's screen is opened with, its title among them.
    Q_PROPERTY(QVariantMap screenArguments READ screenArguments NOTIFY locationChanged)
    // True when back has somewhere to return to.
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY locationChanged)

public:
    static constexpr int maxRedirections = 5;

    // How the page stack changed.
    enum class Move { Replaced, Pushed, Back };
    Q_ENUM(Move)

    explicit Router(std::function<bool()> isSignedIn, QObject *parent = nullptr);

    QString location() const { return m_stack.last(); }
    Page page() const { return pageOf(location()); }
    QString title() const;
    QString screen() const;
    QVariantMap screenArguments() const;
    bool canGoBack() const { return m_stack.size() > 1; }
    const QStringList &stack() const { return m_stack; }

    // Replaces the stack with the location (moves between top-level areas). Screens
    // open pages instead, never spelling a path.
    void go(const QString &location);
    // Opens the location on top of the current one; back returns.
    void push(const QString &location);
    Q_INVOKABLE void back();
    // Opens a page on top of the current one.
    Q_INVOKABLE void open(orvenna::Pages::Page page);
    // Replaces the stack with a page.
    Q_INVOKABLE void goTo(orvenna::Pages::Page page);
    // Runs the guard again on the current location (after an authentication event).
    Q_INVOKABLE void refresh();

    // The page a location shows, NotFound outside the route table.
    static Page pageOf(const QString &location);
    // The tab number of a department's "?tab=": 0 when missing or not a whole number.
    static int tabOf(const QString &location);

signals:
    void locationChanged();
    void navigated(orvenna::Router::Move move);

private:
    // The location the guard lets through, following at most maxRedirections.
    QString guarded(QString location) const;
    std::optional<QString> redirectOf(const QString &location) const;

    std::function<bool()> m_isSignedIn;
    QStringList m_stack;
};

} // namespace orvenna
