#include "shell/orvenna_app.h"

#include "core/supabase/keychain_session_store.h"
#include "core/supabase/supabase_providers.h"
#include "features/auth/application/auth_providers.h"
#include "shell/app_context.h"
#include "shell/app_env.h"
#include "shell/desktop_url_launcher.h"
#include "shell/message_bar.h"
#include "shell/root_state.h"
#include "shell/single_instance.h"
#include "shell/theme_palette.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>

#include <qcoro/qcorotask.h>

// Generated with the QML module.
void qml_register_types_Orvenna();

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<> completeSignIn(ProviderContainer &state, MessageBar &messages, QUrl link)
{
    try {
        co_await state.read(authRepositoryProvider)->handleSignInCallback(link);
    } catch (...) {
        messages.showAppError(std::current_exception());
    }
}

// Loads the root page and shows the window with it in place, at the host's place and size.
int present(QGuiApplication &application, QQmlApplicationEngine &engine, const QString &page, const HostWindow &host)
{
    engine.addImportPath(u"qrc:/qt/qml"_s);
    engine.load(QUrl(u"qrc:/qt/qml/Orvenna/qml/"_s + page + u".qml"_s));
    auto *window
        = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;
    window->setTitle(host.title);
    window->setGeometry(QRect(host.origin, host.size));
    if (host.prepare)
        host.prepare(*window);
    window->show();
    return application.exec();
}

} // namespace

void registerShellTypes(ThemePalette &theme)
{
    qml_register_types_Orvenna();
    qmlRegisterSingletonInstance("Orvenna", 1, 0, "Theme", &theme);
}

void registerSessionSingletons(Router &router, MessageBar &messages, RootState &root)
{
    qmlRegisterSingletonInstance("Orvenna", 1, 0, "Navigator", &router);
    qmlRegisterSingletonInstance("Orvenna", 1, 0, "Messages", &messages);
    qmlRegisterSingletonInstance("Orvenna", 1, 0, "Root", &root);
}

int runOrvenna(QGuiApplication &application, const HostWindow &host, const QStringList &arguments)
{
    QQuickStyle::setStyle(u"Material"_s);
    const AppEnv env = AppEnv::fromBuild();
    ProviderContainer state;
    ThemePalette theme(state);
    registerShellTypes(theme);
    QQmlApplicationEngine engine;
    if (!env.isConfigured()) {
        state.set(themeModeProvider, ThemeMode::system);
        return present(
            application, engine, u"MissingConfigurationApp"_s, {QString(), host.origin, host.size, host.prepare});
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
    state.overrideWith(supabaseClientProvider, Provider<SupabaseClient *>([&client](Ref) { return &client; }));
    state.overrideWith(urlLauncherProvider,
        Provider<std::shared_ptr<UrlLauncher>>([](Ref) { return std::make_shared<DesktopUrlLauncher>(); }));
    Router router([&client] { return client.currentUser().has_value(); });
    MessageBar messages(router);
    AppContext context(state, router, messages);
    RootState root(state, router);
    QObject::connect(&instance, &SingleInstance::linkReceived, &application,
        [&](const QUrl &received) { completeSignIn(state, messages, received); });
    registerSessionSingletons(router, messages, root);
    if (link.isValid())
        completeSignIn(state, messages, link);
    return present(application, engine, u"Main"_s, host);
}

} // namespace orvenna
