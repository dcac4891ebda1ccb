#pragma once

#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <memory>

class QQmlApplicationEngine;
class QQuickWindow;

namespace orvenna {

class AppContext;
class MessageBar;
class ProviderContainer;
class RootState;
class Router;
class SupabaseClient;
class ThemePalette;

// Everything the running program is made of, built in the order the pieces need each
// other and torn down in reverse: the reactive state over the backend client, the
// colours, the router, the message bar, the root state and the QML engine. The desktop
// host, the screen tests and the benchmarks all build the program through it.
class Q_DECL_EXPORT Program {
public:
    // Without a client (the build names no backend) only the missing-configuration page
    // can be shown.
    explicit Program(SupabaseClient *client);
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // Loads the root page ("Main" or "MissingConfigurationApp") into a window that is not
    // shown yet; null when the page cannot be loaded.
    QQuickWindow *load(const QString &page);
    // Completes a sign-in link the browser handed over; a failure is shown in the bar.
    void completeSignIn(const QUrl &link);

    ProviderContainer &state() { return *m_state; }
    Router &router() { return *m_router; }
    MessageBar &messages() { return *m_messages; }
    // Null without a client.
    RootState *root() { return m_root.get(); }

private:
    std::unique_ptr<ProviderContainer> m_state;
    std::unique_ptr<ThemePalette> m_theme;
    std::unique_ptr<Router> m_router;
    std::unique_ptr<MessageBar> m_messages;
    std::unique_ptr<AppContext> m_context;
    std::unique_ptr<RootState> m_root;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};

} // namespace orvenna
