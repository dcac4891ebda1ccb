#pragma once

#include "core/router/routes.h"
#include "core/state/subscription.h"
#include "shared/ui/row_list_model.h"

#include "shared/ui/page_controller.h"

#include <QObject>
#include <QString>
#include <QTime>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>

namespace orvenna {

class AppContext;
struct RestaurantSession;

// The greeting of the hour: "Buongiorno" before 12, "Buon pomeriggio" until 17:59,
// "Buonasera" from 18.
QString greetingAt(QTime time);

// The home page: the restaurant session, the departments and shortcuts the member may
// use, the owner's first steps, and the creation of a restaurant for a user without one.
class HomePageController : public PageController {
    Q_OBJECT
    QML_ELEMENT
    // `state` is a spinner, the failure, the creation of a restaurant (NoSession: signed
    // in to none) or the restaurant; `errorMessage`, the last failure to read the
    // session, is shown beside the restaurant when there is one; `busy` while a
    // restaurant is being created.
    // The greeting of the hour, following the clock while the page stays open.
    Q_PROPERTY(QString greeting READ greeting NOTIFY greetingChanged)
    Q_PROPERTY(QString restaurantName READ restaurantName NOTIFY restaurantNameChanged)
    // The code the staff join with.
    Q_PROPERTY(QString joinCode READ joinCode NOTIFY joinCodeChanged)
    // "Proprietario", "Amministratore", "Sala" or "Cucina".
    Q_PROPERTY(QString roleLabel READ roleLabel NOTIFY roleLabelChanged)
    // The member owns the restaurant.
    Q_PROPERTY(bool isOwner READ isOwner NOTIFY isOwnerChanged)
    // The member's role works in the dining room.
    Q_PROPERTY(bool canEnterSala READ canEnterSala NOTIFY canEnterSalaChanged)
    // The member's role works in the kitchen.
    Q_PROPERTY(bool canEnterKitchen READ canEnterKitchen NOTIFY canEnterKitchenChanged)
    // Roles label, iconName and location, in the order shown.
    Q_PROPERTY(RowListModel *shortcuts READ shortcuts CONSTANT)
    // Roles title, subtitle, iconName, done and location; empty when the card is not shown.
    Q_PROPERTY(RowListModel *firstSteps READ firstSteps CONSTANT)
    // How many of the first steps are done.
    Q_PROPERTY(int stepsDone READ stepsDone NOTIFY stepsDoneChanged)

public:
    // The program's context unless a test hands in its own.
    explicit HomePageController(AppContext &app = AppContext::current(), QObject *parent = nullptr);
    ~HomePageController() override;

    QString greeting() const { return m_greeting; }
    QString restaurantName() const { return m_restaurantName; }
    QString joinCode() const { return m_joinCode; }
    QString roleLabel() const { return m_roleLabel; }
    bool isOwner() const { return m_isOwner; }
    bool canEnterSala() const { return m_canEnterSala; }
    bool canEnterKitchen() const { return m_canEnterKitchen; }
    RowListModel *shortcuts() { return &m_shortcuts; }
    RowListModel *firstSteps() { return &m_firstSteps; }
    int stepsDone() const { return m_stepsDone; }

    // Reads the session again: the retry after a failure, the content pulled down.
    Q_INVOKABLE void retry();
    // The page is shown again (back from a department): the order history may have grown.
    Q_INVOKABLE void returned();
    // Where the greeting reads the time; the page checks it once a minute.
    void setClock(std::function<QTime()> clock);
    // Reads the clock again, as the minute's check does.
    void tick();
    // Opens Sala or Kitchen, remembering it as the last department.
    Q_INVOKABLE void openDepartment(orvenna::Pages::Page department);
    // Opens a location of a shortcut or a step; a department is remembered as the last.
    Q_INVOKABLE void open(const QString &location);
    Q_INVOKABLE void copyJoinCode();
    Q_INVOKABLE void signOut();
    // The names are checked by the dialog; true when both pass and the creation started.
    Q_INVOKABLE bool createRestaurant(const QString &restaurantName, const QString &ownerName);
    Q_INVOKABLE QString nameError(const QString &name) const;

signals:
    void restaurantNameChanged();
    void joinCodeChanged();
    void roleLabelChanged();
    void isOwnerChanged();
    void canEnterSalaChanged();
    void canEnterKitchenChanged();
    void stepsDoneChanged();
    void greetingChanged();

private:
    void refresh();
    void showSession(const RestaurantSession &session);
    void watchFirstSteps(const QString &restaurantId);
    void showFirstSteps();
    void stopFirstSteps();

    Subscription m_session;
    QString m_stepsRestaurant;
    std::vector<Subscription> m_stepSources;
    std::function<QTime()> m_clock;
    QTimer m_ticker;
    QString m_greeting;
    QString m_restaurantName;
    QString m_joinCode;
    QString m_roleLabel;
    bool m_isOwner = false;
    bool m_canEnterSala = false;
    bool m_canEnterKitchen = false;
    RowListModel m_shortcuts;
    RowListModel m_firstSteps;
    int m_stepsDone = 0;
};

} // namespace orvenna
