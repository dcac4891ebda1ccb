#pragma once

#include "features/restaurant/application/owner_list.h"
#include "features/restaurant/domain/restaurant_member.h"
#include "shared/ui/row_list_model.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace orvenna {

class AppContext;

// The confirmation before a member's access is taken away: the full name, or else the
// e-mail, or else "Il dipendente", and what the revocation does.
QString revokeQuestion(const RestaurantMember &member);

// The staff page: the owner's list of members, invitations with a one-time code and
// revocations. Anybody else is told the page is the owner's, and no staff is read.
class EmployeesPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // What the page shows.
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    // The failure to read the staff, for the error view.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    // The staff is read again while the last list stays on screen.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    // Roles memberId, name, role (a Role), roleLabel, roleIcon, active, revocable,
    // locked (the owner's card) and revokeQuestion; newest membership first.
    Q_PROPERTY(RowListModel *members READ members CONSTANT)
    // The roles an invitation may give, as the drop-down lists them: "Sala", "Cucina", "Amministratore".
    Q_PROPERTY(QStringList invitableRoles READ invitableRoles CONSTANT)

public:
    // In the order of OwnerListState.
    enum class State { NoSession, NotAllowed, Loading, Error, Empty, Ready };
    Q_ENUM(State)
    // The member roles, for the cards' colours.
    enum class Role { Owner, Admin, DiningRoom, Kitchen };
    Q_ENUM(Role)

    explicit EmployeesPageController(QObject *parent = nullptr);
    ~EmployeesPageController() override;

    State state() const { return m_state; }
    QString errorMessage() const { return m_errorMessage; }
    bool refreshing() const { return m_refreshing; }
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
    void stateChanged();
    void errorMessageChanged();
    void refreshingChanged();
    void invitationReady(const QString &code);

private:
    void showMembers();
    QCoro::Task<> runInvite(MemberRole role);
    QCoro::Task<> runRevoke(QString memberId);

    AppContext &m_app;
    State m_state = State::Loading;
    QString m_errorMessage;
    bool m_refreshing = false;
    RecordListModel<RestaurantMember> m_members;
    OwnerList<RestaurantMember> m_list;
};

} // namespace orvenna
