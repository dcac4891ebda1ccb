#pragma once

#include "core/state/subscription.h"

#include <QObject>
#include <QString>
#include <QTime>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>

namespace orvenna {

class AppContext;

// The greeting of the hour: "Buongiorno" before 12, "Buon pomeriggio" until 17:59,
// "Buonasera" from 18.
QString greetingAt(QTime time);

// The home page: the restaurant session, the departments and shortcuts the member may
// use, the owner's first steps, and the creation of a restaurant for a user without one.
class HomePageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "loading", "error", "none" or "session".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(QString greeting READ greeting NOTIFY changed)
    Q_PROPERTY(QString restaurantName READ restaurantName NOTIFY changed)
    Q_PROPERTY(QString joinCode READ joinCode NOTIFY changed)
    // "Proprietario", "Amministratore", "Sala" or "Cucina".
    Q_PROPERTY(QString roleLabel READ roleLabel NOTIFY changed)
    Q_PROPERTY(bool isOwner READ isOwner NOTIFY changed)
    Q_PROPERTY(bool canEnterSala READ canEnterSala NOTIFY changed)
    Q_PROPERTY(bool canEnterKitchen READ canEnterKitchen NOTIFY changed)
    // Each {label, location}, in the order shown.
    Q_PROPERTY(QVariantList shortcuts READ shortcuts NOTIFY changed)
    // Each {title, subtitle, done, location}; empty when the card is not shown.
    Q_PROPERTY(QVariantList firstSteps READ firstSteps NOTIFY changed)
    Q_PROPERTY(int stepsDone READ stepsDone NOTIFY changed)
    // A restaurant is being created.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    explicit HomePageController(QObject *parent = nullptr);
    ~HomePageController() override;

    QString state() const { return m_state; }
    QString errorMessage() const { return m_errorMessage; }
    QString greeting() const { return greetingAt(QTime::currentTime()); }
    QString restaurantName() const { return m_restaurantName; }
    QString joinCode() const { return m_joinCode; }
    QString roleLabel() const { return m_roleLabel; }
    bool isOwner() const { return m_isOwner; }
    bool canEnterSala() const { return m_canEnterSala; }
    bool canEnterKitchen() const { return m_canEnterKitchen; }
    QVariantList shortcuts() const { return m_shortcuts; }
    QVariantList firstSteps() const { return m_firstSteps; }
    int stepsDone() const { return m_stepsDone; }
    bool busy() const { return m_busy; }

    Q_INVOKABLE void retry();
    // Opens "sala" or "kitchen", remembering it as the last department.
    Q_INVOKABLE void openDepartment(const QString &department, int tab = -1);
    Q_INVOKABLE void open(const QString &location);
    Q_INVOKABLE void copyJoinCode();
    Q_INVOKABLE void signOut();
    // The names are checked by the dialog; true when both pass and the creation started.
    Q_INVOKABLE bool createRestaurant(const QString &restaurantName, const QString &ownerName);
    Q_INVOKABLE QString nameError(const QString &name) const;

signals:
    void changed();

private:
    void refresh();
    void watchFirstSteps(const QString &restaurantId);
    QCoro::Task<> runCreate(QString restaurantName, QString ownerName);
    QCoro::Task<> runSignOut();

    AppContext &m_app;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    Subscription m_session;
    QString m_stepsRestaurant;
    std::vector<Subscription> m_stepSources;
    QString m_state = QStringLiteral("loading");
    QString m_errorMessage;
    QString m_restaurantName;
    QString m_joinCode;
    QString m_roleLabel;
    bool m_isOwner = false;
    bool m_canEnterSala = false;
    bool m_canEnterKitchen = false;
    QVariantList m_shortcuts;
    QVariantList m_firstSteps;
    int m_stepsDone = 0;
    bool m_busy = false;
};

} // namespace orvenna
