#pragma once

#include "features/restaurant/application/page_follower.h"
#include "features/restaurant/domain/restaurant_member.h"
#include "shared/ui/page_controller.h"
#include "shared/ui/row_list_model.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace orvenna {

// The confirmation before a member's access is taken away: the full name, or else the
// e-mail, or else "Il dipendente", and what the revocation does.
QString revokeQuestion(const RestaurantMember &member);

// The staff page: the owner's list of members, invitations with a one-time code and
// revocations. Anybody else is told the page is the owner's, and no staff is read.
class EmployeesPageController : public PageController {
    Q_OBJECT
    QML_ELEMENT
    // Roles memberId, name, role (a Role), roleLabel, roleIcon, active, revocable,
    // locked (the owner's card) and revokeQuestion; newest membership first.
    Q_PROPERTY(RowListModel *members READ members CONSTANT)
    // The roles an invitation may give, as the drop-down lists them: "Sala", "Cucina", "Amministratore".
    Q_PROPERTY(QStringList invitableRoles READ invitableRoles CONSTANT)

public:
    // The member roles, for the cards' colours.
    enum class Role { Owner, Admin, DiningRoom, Kitchen };
    Q_ENUM(Role)

    // The program's context unless a test hands in its own.
    explicit EmployeesPageController(AppContext &app = AppContext::current(), QObject *parent = nullptr);
    ~EmployeesPageController() override;

    RowListModel *members() { return &m_members; }
    QStringList invitableRoles() const;

    // Reads the staff again (the retry action and pulling the list down).
    Q_INVOKABLE void reload();
    // Asks for a code for the role at `roleIndex` of invitableRoles; the code arrives
    // through invitationReady while the page is open, a failure in the message bar.
    Q_INVOKABLE void invite(int roleIndex);
    // Takes the member's access away after the page's confirmation.
    Q_INVOKABLE void revoke(const QString &memberId);
    Q_INVOKABLE void copyCode(const QString &code);
    // When the card at `position` enters: 40 ms after the one before it, at most 200 ms.
    Q_INVOKABLE static int entranceDelay(int position);

signals:
    void invitationReady(const QString &code);

private:
    void showMembers();
    QCoro::Task<> runInvite(MemberRole role);

    RecordListModel<RestaurantMember> m_members;
    PageFollower<FamilyProvider<AsyncValue<QList<RestaurantMember>>>> m_list;
};

} // namespace orvenna
