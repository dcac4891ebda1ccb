#pragma once

#include "core/state/subscription.h"
#include "shared/ui/form_controller.h"

#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace orvenna {

// The join page: a member of the staff enters a restaurant with its code and an
// invitation, creating the account on the way when nobody is signed in.
class JoinPageController : public FormController {
    Q_OBJECT
    QML_ELEMENT
    // Somebody is signed in: the account fields are not asked for.
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY signedInChanged)

public:
    explicit JoinPageController(QObject *parent = nullptr);
    bool signedIn() const;

    Q_INVOKABLE void join(const QString &restaurantCode, const QString &invitationCode, const QString &email,
        const QString &password, const QString &deviceName);

signals:
    void signedInChanged();

private:
    QCoro::Task<> run(QString restaurantCode, QString invitationCode, QString email, QString password,
        QString deviceName, bool signedIn);
    Subscription m_user;
};

} // namespace orvenna
