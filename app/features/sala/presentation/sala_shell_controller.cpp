#include "features/sala/presentation/sala_shell_controller.h"

#include "core/router/router.h"
#include "features/restaurant/application/restaurant_session_provider.h"
#include "shared/ui/app_context.h"
#include "shared/ui/property_update.h"

#include <QStringList>

#include <algorithm>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

const QStringList tabTitles{u"Menu"_s, u"Nuovo ordine"_s, u"Ordini in uscita"_s, u"Tavoli"_s};

} // namespace

SalaShellController::SalaShellController(QObject *parent)
    : QObject(parent)
    , m_app(AppContext::current())
    , m_tab(std::clamp(Router::salaTab(m_app.router.location()), 0, int(tabTitles.size()) - 1))
{
    m_session = m_app.state.watch(restaurantSessionProvider, [this] { followSession(); });
    followSession();
}

SalaShellController::~SalaShellController() = default;

void SalaShellController::followSession()
{
    const auto session = knownRestaurantSession(m_app.state);
    updateProperty(
        this, m_accessible, session && entersDiningRoom(session->member.role), &SalaShellController::accessibleChanged);
}

void SalaShellController::setTab(int tab)
{
    updateProperty(this, m_tab, std::clamp(tab, 0, int(tabTitles.size()) - 1), &SalaShellController::tabChanged);
}

QString SalaShellController::title() const
{
    return tabTitles.at(m_tab);
}

} // namespace orvenna
