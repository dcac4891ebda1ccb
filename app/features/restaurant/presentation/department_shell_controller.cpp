#include "features/restaurant/presentation/department_shell_controller.h"

#include "features/restaurant/application/restaurant_session_provider.h"
#include "shared/ui/app_context.h"
#include "shared/ui/property_update.h"

#include <algorithm>

namespace orvenna {

DepartmentShellController::DepartmentShellController(
    QStringList titles, std::function<bool(MemberRole)> enters, int initialTab, QObject *parent)
    : QObject(parent)
    , m_app(AppContext::current())
    , m_titles(std::move(titles))
    , m_enters(std::move(enters))
    , m_tab(std::clamp(initialTab, 0, int(m_titles.size()) - 1))
{
    m_session = m_app.state.watch(restaurantSessionProvider, [this] { followSession(); });
    followSession();
}

DepartmentShellController::~DepartmentShellController() = default;

void DepartmentShellController::followSession()
{
    const auto session = knownRestaurantSession(m_app.state);
    updateProperty(
        this, m_accessible, session && m_enters(session->member.role), &DepartmentShellController::accessibleChanged);
}

void DepartmentShellController::setTab(int tab)
{
    updateProperty(this, m_tab, std::clamp(tab, 0, int(m_titles.size()) - 1), &DepartmentShellController::tabChanged);
}

} // namespace orvenna
