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

// Settings of the whole process that must be in place before any thread starts: the
// host calls it first, before its application object.
Q_DECL_EXPORT void prepareProcess();

// The application module's entry: starts the program inside the host's application
// object and returns the exit code once the window is closed. Of the arguments only a
// sign-in link and `--server URL` (the server for this run, before the stored one and
// the one built in) are read.
Q_DECL_EXPORT int runOrvenna(QGuiApplication &application, const HostWindow &window, const QStringList &arguments);

} // namespace orvenna
