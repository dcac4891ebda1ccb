#include "features/restaurant/presentation/department_shell_controller.h"

#include "features/restaurant/application/restaurant_providers.h"
#include "shared/ui/app_context.h"
#include "shared/ui/property_update.h"

#include <algorithm>

namespace orvenna {

using namespace Qt::StringLiterals;

// What differs between the departments beyond their tabs.
struct DepartmentShellController::Department {
    Page page;
    QString name;
    bool (*enters)(MemberRole);
    // "alla sala": where a member of another role may not go.
    QString place;
    bool showsQueue;
};

const DepartmentShellController::Department &DepartmentShellController::departmentOf(Page page)
{
    static const Department diningRoom{Page::Sala, u"sala"_s, entersDiningRoom, u"alla sala"_s, true};
    static const Department kitchen{Page::Kitchen, u"kitchen"_s, entersKitchen, u"alla cucina"_s, false};
    return page == Page::Kitchen ? kitchen : diningRoom;
}

DepartmentShellController::DepartmentShellController(QObject *parent)
    : DepartmentShellController(AppContext::current().router.location(), parent)
{
}

DepartmentShellController::DepartmentShellController(const QString &location, QObject *parent)
    : QObject(parent)
    , m_app(AppContext::current())
    , m_department(departmentOf(Router::pageOf(location)))
    , m_tabs({"label", "iconName", "title", "screen"})
{
    const QList<DepartmentTab> tabs = routeOf(m_department.page)->tabs;
    QList<RowListModel::Row> rows;
    for (const DepartmentTab &tab : tabs) {
        rows.append({tab.label, tab.icon, tab.title, tab.screen.url().toString()});
        m_titles.append(tab.title);
    }
    m_tabs.setRows(std::move(rows));
    m_tab = std::clamp(Router::tabOf(location), 0, int(m_titles.size()) - 1);
    m_session = m_app.state.watch(restaurantSessionProvider, [this] { followSession(); });
    followSession();
}

DepartmentShellController::~DepartmentShellController() = default;

QString DepartmentShellController::name() const
{
    return m_department.name;
}

QString DepartmentShellController::lockedMessage() const
{
    return u"Il tuo ruolo non ha accesso %1. Chiedi al titolare se ti serve."_s.arg(m_department.place);
}

bool DepartmentShellController::showsQueue() const
{
    return m_department.showsQueue;
}

void DepartmentShellController::followSession()
{
    const auto session = knownRestaurantSession(m_app.state);
    updateProperty(this, m_accessible, session && m_department.enters(session->member.role),
        &DepartmentShellController::accessibleChanged);
}

void DepartmentShellController::setTab(int tab)
{
    updateProperty(
        this, m_tab, std::clamp(tab, 0, int(m_titles.size()) - 1), &DepartmentShellController::tabChanged);
}

} // namespace orvenna
