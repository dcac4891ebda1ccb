#include "features/employees/presentation/employees_page_controller.h"

#include "features/employees/application/employees_providers.h"
#include "shared/ui/app_context.h"
#include "shared/ui/message_bar.h"
#include "shared/ui/property_update.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include <algorithm>
#include <array>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

// The roles an invitation may give, in the order of the drop-down; never the owner's.
constexpr std::array kInvitableRoles{MemberRole::diningRoom, MemberRole::kitchen, MemberRole::admin};

QString roleIcon(MemberRole role)
{
    switch (role) {
    case MemberRole::owner:
        return u"workspace_premium"_s;
    case MemberRole::admin:
        return u"shield"_s;
    case MemberRole::diningRoom:
        return u"room_service"_s;
    case MemberRole::kitchen:
        return u"soup_kitchen"_s;
    }
    return {};
}

} // namespace

QString revokeQuestion(const RestaurantMember &member)
{
    QString who = u"Il dipendente"_s;
    if (member.fullName && !member.fullName->trimmed().isEmpty())
        who = *member.fullName;
    else if (member.email && !member.email->trimmed().isEmpty())
        who = *member.email;
    return who + u" non potrà più accedere al ristorante. I dispositivi collegati verranno revocati."_s;
}

EmployeesPageController::EmployeesPageController(QObject *parent)
    : QObject(parent)
    , m_app(AppContext::current())
    , m_members({
          {"memberId", [](const RestaurantMember &member) { return member.id; }},
          {"name", [](const RestaurantMember &member) { return member.displayName(); }},
          {"role", [](const RestaurantMember &member) { return int(member.role); }},
          {"roleLabel", [](const RestaurantMember &member) { return memberRoleLabel(member.role); }},
          {"roleIcon", [](const RestaurantMember &member) { return roleIcon(member.role); }},
          {"active", [](const RestaurantMember &member) { return member.isActive(); }},
          {"revocable", [](const RestaurantMember &member) { return member.isRevocable(); }},
          {"locked", [](const RestaurantMember &member) { return member.role == MemberRole::owner; }},
          {"revokeQuestion", [](const RestaurantMember &member) { return revokeQuestion(member); }},
      })
    , m_list(m_app.state, membersProvider, [this] { showMembers(); })
{
    static_assert(int(Role::Kitchen) == int(MemberRole::kitchen), "Role mirrors MemberRole");
    static_assert(int(State::Ready) == int(OwnerListState::Ready), "State mirrors OwnerListState");
    showMembers();
}

EmployeesPageController::~EmployeesPageController() = default;

QStringList EmployeesPageController::invitableRoles() const
{
    QStringList labels;
    for (const MemberRole role : kInvitableRoles)
        labels.append(memberRoleLabel(role));
    return labels;
}

void EmployeesPageController::showMembers()
{
    updateProperty(this, m_errorMessage, m_list.errorMessage(), &EmployeesPageController::errorMessageChanged);
    m_members.setRecords(m_list.records());
    updateProperty(this, m_refreshing, m_list.refreshing(), &EmployeesPageController::refreshingChanged);
    updateProperty(this, m_state, State(m_list.state()), &EmployeesPageController::stateChanged);
}

void EmployeesPageController::reload()
{
    m_list.reload();
}

void EmployeesPageController::invite(int roleIndex)
{
    if (roleIndex >= 0 && roleIndex < int(kInvitableRoles.size()) && !m_list.restaurantId().isEmpty())
        runInvite(kInvitableRoles.at(size_t(roleIndex)));
}

QCoro::Task<> EmployeesPageController::runInvite(MemberRole role)
{
    const QPointer<EmployeesPageController> self(this);
    AppContext &app = m_app;
    const QString restaurant = m_list.restaurantId();
    try {
        const QString code = co_await app.state.read(employeesRepositoryProvider)->invite(restaurant, role);
        // The code is shown once, by the page that asked for it; an invitation adds no member until used.
        if (self)
            emit self->invitationReady(code);
    } catch (...) {
        if (self)
            app.messages.showAppError(std::current_exception());
    }
}

void EmployeesPageController::revoke(const QString &memberId)
{
    if (!m_list.restaurantId().isEmpty())
        runRevoke(memberId);
}

QCoro::Task<> EmployeesPageController::runRevoke(QString memberId)
{
    AppContext &app = m_app;
    const QString restaurant = m_list.restaurantId();
    try {
        co_await app.state.read(employeesRepositoryProvider)->revoke(memberId, restaurant);
        app.state.invalidate(membersProvider, restaurant);
    } catch (...) {
        app.messages.showAppError(std::current_exception());
    }
}

void EmployeesPageController::copyCode(const QString &code)
{
    QGuiApplication::clipboard()->setText(code);
}

int EmployeesPageController::entranceDelay(int position)
{
    return std::min(position * 40, 200);
}

} // namespace orvenna
