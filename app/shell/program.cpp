#include "shell/program.h"

#include "core/supabase/supabase_providers.h"
#include "features/auth/application/auth_providers.h"
#include "shared/ui/app_context.h"
#include "shared/ui/message_bar.h"
#include "shared/ui/theme_palette.h"
#include "shell/desktop_url_launcher.h"
#include "shell/qml_modules.h"
#include "shell/root_state.h"

#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include <qcoro/qcorotask.h>

#include <mutex>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

// Once per process: the types and the style stay for every engine that follows.
void registerModules()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerQmlModules();
        QQuickStyle::setStyle(u"Material"_s);
    });
}

QCoro::Task<> runSignInCallback(ProviderContainer &state, MessageBar &messages, QUrl link)
{
    try {
        co_await state.read(authRepositoryProvider)->handleSignInCallback(link);
    } catch (...) {
        messages.showAppError(std::current_exception());
    }
}

// Forgets the session on this machine at once; telling the server may fail, since
// the session is one it refuses already.
QCoro::Task<> signOutLocally(ProviderContainer &state)
{
    try {
        co_await state.read(authRepositoryProvider)->signOut();
    } catch (...) {
    }
}

} // namespace

Program::Program(SupabaseClient *client)
    : m_state(std::make_unique<ProviderContainer>())
{
    if (client) {
        m_state->overrideWith(supabaseClientProvider, Provider<SupabaseClient *>([client](Ref) { return client; }));
        m_state->overrideWith(urlLauncherProvider,
            Provider<std::shared_ptr<UrlLauncher>>([](Ref) { return std::make_shared<DesktopUrlLauncher>(); }));
    } else {
        m_state->set(themeModeProvider, ThemeMode::system);
    }
    m_theme = std::make_unique<ThemePalette>(*m_state);
    m_router = std::make_unique<Router>([client] { return client && client->currentUser().has_value(); });
    m_messages = std::make_unique<MessageBar>(*m_router);
    if (client)
        m_messages->setSignOut([state = m_state.get()] { signOutLocally(*state); });
    m_context = std::make_unique<AppContext>(*m_state, *m_theme, *m_router, *m_messages);
    if (client)
        m_root = std::make_unique<RootState>(*m_state, *m_router, *m_messages);
    registerModules();
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(u"qrc:/qt/qml"_s);
}

Program::~Program()
{
    // The pages go first: they watch the state and reach the router and the bar.
    m_engine.reset();
    m_root.reset();
}

QQuickWindow *Program::load(const QString &page)
{
    m_engine->load(QUrl(u"qrc:/qt/qml/Orvenna/"_s + page + u".qml"_s));
    const auto roots = m_engine->rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.last());
}

void Program::completeSignIn(const QUrl &link)
{
    runSignInCallback(*m_state, *m_messages, link);
}

} // namespace orvenna
