#include "features/employees/presentation/employees_page_controller.h"

#include "features/employees/application/employees_actions.h"
#include "features/employees/application/employees_providers.h"
#include "shared/ui/app_context.h"
#include "shared/ui/run_action.h"

#include <QClipboard>
#include <QGuiApplication>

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

EmployeesPageController::EmployeesPageController(AppContext &app, QObject *parent)
    : PageController(app, parent)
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
    , m_list(
          m_app.state, membersProvider, [this] { showMembers(); }, ownerOnly)
{
    static_assert(int(Role::Kitchen) == int(MemberRole::kitchen), "Role mirrors MemberRole");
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
    m_members.setRecords(m_list.data().value_or(QList<RestaurantMember>()));
    showFollowed(m_list);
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
    const std::optional<QString> code
        = co_await runAction(this, m_app.messages, EmployeesActions::invite(m_app.state, m_list.restaurantId(), role));
    // The code is shown once, by the page that asked for it; an invitation adds no member until used.
    if (code)
        emit invitationReady(*code);
}

void EmployeesPageController::revoke(const QString &memberId)
{
    if (!m_list.restaurantId().isEmpty())
        run(EmployeesActions::revoke(m_app.state, memberId, m_list.restaurantId()));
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
