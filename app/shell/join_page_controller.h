#pragma once

#include "core/state/subscription.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>

namespace orvenna {

class AppContext;

// The join page: a member of the staff enters a restaurant with its code and an
// invitation, creating the account on the way when nobody is signed in.
class JoinPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // An operation is running.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The message of the error box, empty when none.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    // Per field name the message shown under it.
    Q_PROPERTY(QVariantMap fieldErrors READ fieldErrors NOTIFY fieldErrorsChanged)
    // Somebody is signed in: the account fields are not asked for.
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY signedInChanged)

public:
    explicit JoinPageController(QObject *parent = nullptr);
    ~JoinPageController() override;

    bool busy() const { return m_busy; }
    QString errorMessage() const { return m_errorMessage; }
    QVariantMap fieldErrors() const { return m_fieldErrors; }
    bool signedIn() const;

    Q_INVOKABLE void join(const QString &restaurantCode, const QString &invitationCode, const QString &email,
        const QString &password, const QString &deviceName);

signals:
    void busyChanged();
    void errorMessageChanged();
    void fieldErrorsChanged();
    void signedInChanged();

private:
    QCoro::Task<> run(QString restaurantCode, QString invitationCode, QString email, QString password,
        QString deviceName, bool signedIn);
    void setBusy(bool busy);
    void setError(const QString &message);

    AppContext &m_app;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    Subscription m_user;
    bool m_busy = false;
    QString m_errorMessage;
    QVariantMap m_fieldErrors;
};

} // namespace orvenna
