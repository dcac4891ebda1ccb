#include "features/settings/presentation/server_row_controller.h"

#include "core/connection/connection_providers.h"
#include "core/supabase/supabase_providers.h"
#include "features/auth/application/auth_actions.h"
#include "shared/ui/app_context.h"
#include "shared/ui/message_bar.h"

namespace orvenna {

namespace {

// As the user typed it on «Collega il server»: without the slash the client adds.
QString shownAddress(const QUrl &base)
{
    QString shown = base.toDisplayString();
    if (shown.endsWith(u'/'))
        shown.chop(1);
    return shown;
}

} // namespace

ServerRowController::ServerRowController(QObject *parent)
    : QObject(parent)
    , m_app(AppContext::current())
    , m_address(shownAddress(m_app.state.read(supabaseClientProvider)->baseUrl()))
    , m_canChange(bool(m_app.state.read(serverChangeProvider)))
{
}

void ServerRowController::changeServer()
{
    if (m_canChange)
        runChangeServer();
}

QCoro::Task<> ServerRowController::runChangeServer()
{
    // The program this row belongs to ends with the change: only the context, which
    // outlives every page, is used after the wait.
    AppContext &app = m_app;
    try {
        co_await AuthActions::signOut(app.state);
    } catch (...) {
        // The session stays on the server it belongs to; this machine forgets it all the same.
        app.messages.showAppError(std::current_exception());
        co_return;
    }
    app.state.read(serverChangeProvider)();
}

} // namespace orvenna
