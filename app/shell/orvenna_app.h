#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class QGuiApplication;
class QWindow;

namespace orvenna {

// The window the desktop host gives the application.
struct HostWindow {
    QString title;
    QPoint origin;
    QSize size;
    // Runs once the window exists, before it is shown (the host's own window dressing).
    std::function<void(QWindow &)> prepare;
};

class MessageBar;
class RootState;
class Router;
class ThemePalette;

// Registers the module's own types first (a singleton registered before them would
// leave the module without its elements), then the colours as Theme.
Q_DECL_EXPORT void registerShellTypes(ThemePalette &theme);

// Makes the router, the message bar and the root state reachable from QML as
// Navigator, Messages and Root (the colours are Theme, registered on their own).
Q_DECL_EXPORT void registerSessionSingletons(Router &router, MessageBar &messages, RootState &root);

// The application module's entry: starts the program inside the host's application
// object and returns the exit code once the window is closed. Of the arguments only a
// sign-in link is read.
Q_DECL_EXPORT int runOrvenna(QGuiApplication &application, const HostWindow &window, const QStringList &arguments);

} // namespace orvenna
