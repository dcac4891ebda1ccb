#include "shell/orvenna_app.h"

#include "core/supabase/keychain_session_store.h"
#include "core/supabase/supabase_client.h"
#include "shell/app_env.h"
#include "shell/program.h"
#include "shell/single_instance.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QStandardPaths>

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

} // namespace

int runOrvenna(QGuiApplication &application, const HostWindow &host, const QStringList &arguments)
{
    const AppEnv env = AppEnv::fromBuild();
    if (!env.isConfigured()) {
        Program program(nullptr);
        return present(application, program.load(u"MissingConfigurationApp"_s), host, QString());
    }

    SingleInstance instance(u"orvenna-"_s + qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME")));
    const QUrl link = SingleInstance::linkIn(arguments);
    if (instance.handOver(link))
        return 0;
    if (!instance.listen())
        qWarning("Un altro programma usa già il canale dei collegamenti di accesso.");

    KeychainSessionStore store(
        u"Orvenna"_s, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/session"_s);
    SupabaseClient client(QUrl(env.supabaseUrl), env.supabaseAnonKey, store);
    // The stored sign-in is checked with the backend before the first page is chosen;
    // nothing else runs yet, so waiting here holds up no other work.
    QCoro::waitFor(client.restoreSession());
    Program program(&client);
    QObject::connect(&instance, &SingleInstance::linkReceived, &application,
        [&program](const QUrl &received) { program.completeSignIn(received); });
    if (link.isValid())
        program.completeSignIn(link);
    return present(application, program.load(u"Main"_s), host, host.title);
}

} // namespace orvenna
