#include "shell/orvenna_app.h"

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

} // namespace

void prepareProcess()
{
    AppDatabase::setTemporaryDirectory();
}

int runOrvenna(QGuiApplication &application, const HostWindow &host, const QStringList &arguments)
{
    const AppEnv env = AppEnv::fromBuild();
    if (!env.isConfigured()) {
        Program program(nullptr);
        return present(application, program.load(u"MissingConfigurationApp"_s), host, QString());
    }

    SingleInstance instance(u"orvenna-"_s + qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME")));
    const QUrl link = SingleInstance::linkIn(arguments);
    if (instance.handOver(link)) {
        qInfo("Orvenna è già aperto: la sua finestra viene portata in primo piano.");
        return 0;
    }
    if (!instance.listen())
        qWarning("Un altro programma usa già il canale dei collegamenti di accesso.");

    KeychainSessionStore store(
        u"Orvenna"_s, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/session"_s);
    SupabaseClient client(QUrl(env.supabaseUrl), env.supabaseAnonKey, store);
    Program program(&client);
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
    QObject::connect(&instance, &SingleInstance::linkReceived, &application, open);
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
    // No event runs after this: writes still queued (a sign-out just before closing) are
    // applied now.
    store.flush();
    return exitCode;
}

} // namespace orvenna
