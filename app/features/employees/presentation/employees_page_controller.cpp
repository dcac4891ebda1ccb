#include "features/employees/presentation/employees_page_controller.h"

#include "features/employees/application/employees_providers.h"
#include "features/restaurant/application/restaurant_session_provider.h"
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
{
    static_assert(int(Role::Kitchen) == int(MemberRole::kitchen), "Role mirrors MemberRole");
    m_session = m_app.state.watch(restaurantSessionProvider, [this] { followSession(); });
    followSession();
}

EmployeesPageController::~EmployeesPageController() = default;

QStringList EmployeesPageController::invitableRoles() const
{
    QStringList labels;
    for (const MemberRole role : kInvitableRoles)
        labels.append(memberRoleLabel(role));
    return labels;
}

void EmployeesPageController::followSession()
{
    const auto session = knownRestaurantSession(m_app.state);
    // The owner's page by role, not by permission: an administrator reads no staff here.
    const bool owner = session && session->member.role == MemberRole::owner;
    const QString restaurant = owner ? session->restaurant.id : QString();
    if (restaurant != m_restaurantId) {
        m_restaurantId = restaurant;
        m_memberSource = restaurant.isEmpty()
            ? Subscription()
            : m_app.state.watch(membersProvider, restaurant, [this] { showMembers(); });
    }
    if (!session)
        updateProperty(this, m_state, State::NoSession, &EmployeesPageController::stateChanged);
    else if (!owner)
        updateProperty(this, m_state, State::NotAllowed, &EmployeesPageController::stateChanged);
    else
        showMembers();
}

void EmployeesPageController::showMembers()
{
    const auto members = m_app.state.read(membersProvider, m_restaurantId);
    updateProperty(this, m_errorMessage, members.error() ? members.error()->message() : QString(),
        &EmployeesPageController::errorMessageChanged);
    State state = State::Loading;
    if (members.error())
        state = State::Error;
    else if (members.value())
        state = members.value()->isEmpty() ? State::Empty : State::Ready;
    m_members.setRecords(members.value() && !members.error() ? *members.value() : QList<RestaurantMember>());
    updateProperty(this, m_refreshing, members.isLoading() && members.value().has_value(),
        &EmployeesPageController::refreshingChanged);
    updateProperty(this, m_state, state, &EmployeesPageController::stateChanged);
}

void EmployeesPageController::reload()
{
    if (!m_restaurantId.isEmpty())
        m_app.state.invalidate(membersProvider, m_restaurantId);
}

void EmployeesPageController::invite(int roleIndex)
{
    if (roleIndex >= 0 && roleIndex < int(kInvitableRoles.size()) && !m_restaurantId.isEmpty())
        runInvite(kInvitableRoles.at(size_t(roleIndex)));
}

QCoro::Task<> EmployeesPageController::runInvite(MemberRole role)
{
    const QPointer<EmployeesPageController> self(this);
    AppContext &app = m_app;
    const QString restaurant = m_restaurantId;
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
    if (!m_restaurantId.isEmpty())
        runRevoke(memberId);
}

QCoro::Task<> EmployeesPageController::runRevoke(QString memberId)
{
    AppContext &app = m_app;
    const QString restaurant = m_restaurantId;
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
