#include "shell/orvenna_app.h"

#include "core/connection/connection_providers.h"
#include "core/connection/server_choice.h"
#include "core/preferences/preferences.h"
#include "core/router/router.h"
#include "core/supabase/keychain_session_store.h"
#include "core/supabase/supabase_client.h"
#include "data/local/app_database.h"
#include "shell/app_env.h"
#include "shell/program.h"
#include "shell/single_instance.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QStandardPaths>

#include <memory>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

// Shows the window at the host's place and size, dressed by the host, and runs the program.
int present(QGuiApplication &application, QQuickWindow *window, const HostWindow &host, const QString &title)
{
    if (!window)
        return 1;
    window->setTitle(title);
    window->setGeometry(QRect(host.origin, host.size));
    if (host.prepare)
        host.prepare(*window);
    window->show();
    return application.exec();
}

// Links that reach the program while the stored sign-in is still being checked: they
// wait for the check, which would otherwise replace the session they bring.
struct PendingLinks {
    bool settled = false;
    QList<QUrl> links;
};

// Checks the stored sign-in while the window already shows, then leaves the start-up
// page: home when signed in, the sign-in page otherwise.
QCoro::Task<> settleSession(SupabaseClient &client, Program &program, std::shared_ptr<PendingLinks> pending)
{
    try {
        co_await client.restoreSession();
    } catch (...) {
        qWarning("Sessione salvata non ripristinata: si parte senza accesso.");
    }
    pending->settled = true;
    program.router().goTo(Page::Home);
    for (const QUrl &link : std::exchange(pending->links, {}))
        program.completeSignIn(link);
}

// The connect page until a server answers (stored then) or the window is closed.
struct ConnectOutcome {
    int exitCode = 0;
    std::optional<ServerChoice> connected;
};

ConnectOutcome connectToServer(QGuiApplication &application, const HostWindow &host, const OfferedServer &offered)
{
    ConnectOutcome outcome;
    Program program(nullptr);
    program.state().overrideWith(offeredServerProvider, Provider<OfferedServer>([offered](Ref) { return offered; }));
    program.state().overrideWith(
        serverConnectedProvider, Provider<std::function<void(const ServerChoice &)>>([&outcome, &application](Ref) {
            return [&outcome, &application](const ServerChoice &server) {
                outcome.connected = server;
                application.exit(0);
            };
        }));
    outcome.exitCode = present(application, program.load(u"MissingConfigurationApp"_s), host, host.title);
    return outcome;
}

// The program on `server` until its window is closed, or until the user asks for
// another server (then `changeServer` is set).
int runOnServer(QGuiApplication &application, const HostWindow &host, SingleInstance &instance, const QUrl &link,
    const ServerChoice &server, bool &changeServer)
{
    KeychainSessionStore store(
        u"Orvenna"_s, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/session"_s);
    SupabaseClient client(server.url, server.publishableKey, store);
    Program program(&client);
    program.state().overrideWith(
        serverChangeProvider, Provider<std::function<void()>>([&changeServer, &application](Ref) {
            return std::function<void()>([&changeServer, &application] {
                changeServer = true;
                application.exit(0);
            });
        }));
    // The window comes first; the stored sign-in (a slow credential store, a silent
    // backend) is settled behind a start-up page.
    program.router().goTo(Page::Starting);
    auto pending = std::make_shared<PendingLinks>();
    const auto open = [&program, pending](const QUrl &received) {
        if (pending->settled)
            program.completeSignIn(received);
        else
            pending->links.append(received);
    };
    const QMetaObject::Connection links
        = QObject::connect(&instance, &SingleInstance::linkReceived, &application, open);
    if (link.isValid())
        open(link);
    QQuickWindow *window = program.load(u"Main"_s);
    if (window)
        QObject::connect(&instance, &SingleInstance::raiseRequested, window, [window] {
            if (window->visibility() == QWindow::Minimized)
                window->showNormal();
            window->raise();
            window->requestActivate();
        });
    if (window)
        settleSession(client, program, pending);
    const int exitCode = present(application, window, host, host.title);
    QObject::disconnect(links);
    // No event runs after this: writes still queued (a sign-out just before closing) are
    // applied now.
    store.flush();
    return exitCode;
}

} // namespace

void prepareProcess()
{
    AppDatabase::setTemporaryDirectory();
}

int runOrvenna(QGuiApplication &application, const HostWindow &host, const QStringList &arguments)
{
    SingleInstance instance(u"orvenna-"_s + qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME")));
    QUrl link = SingleInstance::linkIn(arguments);
    if (instance.handOver(link)) {
        qInfo("Orvenna è già aperto: la sua finestra viene portata in primo piano.");
        return 0;
    }
    if (!instance.listen())
        qWarning("Un altro programma usa già il canale dei collegamenti di accesso.");

    const AppEnv built = AppEnv::fromBuild();
    ServerChoice server = chooseServer(arguments, Preferences(), {QUrl(built.supabaseUrl), built.supabaseAnonKey});
    // A server given without its key is checked on the connect page, at once.
    OfferedServer offered{server.url, true};
    for (;;) {
        if (!server.isComplete()) {
            const ConnectOutcome outcome = connectToServer(application, host, offered);
            if (!outcome.connected)
                return outcome.exitCode;
            server = *outcome.connected;
        }
        bool changeServer = false;
        const int exitCode = runOnServer(application, host, instance, link, server, changeServer);
        if (!changeServer)
            return exitCode;
        // The link was for the server left; the new one starts without it.
        link = QUrl();
        offered = {server.url, false};
        server = {};
    }
}

} // namespace orvenna
