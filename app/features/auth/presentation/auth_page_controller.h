#pragma once

#include "shared/ui/form_controller.h"

#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace orvenna {

// The sign-in page: which form is shown, the checks of its fields, the calls to the
// account operations and the cool-down before a new code may be asked for.
class AuthPageController : public FormController {
    Q_OBJECT
    QML_ELEMENT
    // The form shown: signing in, registering a restaurant, or the e-mailed code.
    Q_PROPERTY(View view READ view WRITE setView NOTIFY viewChanged)
    // The address the confirmation code went to.
    Q_PROPERTY(QString pendingEmail READ pendingEmail NOTIFY pendingEmailChanged)
    // Seconds before a new code may be asked for.
    Q_PROPERTY(int cooldown READ cooldown NOTIFY cooldownChanged)
    // The backend is reached over TLS (https); only then may the page call the
    // connection encrypted.
    Q_PROPERTY(bool encryptedConnection READ encryptedConnection CONSTANT)

public:
    enum class View { SignIn, Register, VerifyOtp };
    Q_ENUM(View)

    explicit AuthPageController(QObject *parent = nullptr);

    View view() const { return m_view; }
    void setView(View view);
    QString pendingEmail() const { return m_pendingEmail; }
    int cooldown() const { return m_cooldown; }
    bool encryptedConnection() const { return m_encryptedConnection; }

    Q_INVOKABLE void submitCredentials(const QString &restaurantName, const QString &ownerName, const QString &email,
        const QString &password, const QString &confirmation, const QString &phone, bool termsAccepted);
    Q_INVOKABLE void verifyCode(const QString &code, const QString &emailInput);
    Q_INVOKABLE void resendCode(const QString &emailInput);
    Q_INVOKABLE void recoverPassword(const QString &email);
    Q_INVOKABLE void signInWithGoogle();
    // {score, label} of the strength meter; no label before anything is typed.
    Q_INVOKABLE QVariantMap passwordStrength(const QString &password) const;

    // The cool-down's clock: one tick a second from a timer, or from a test.
    void setAutomaticTicks(bool automatic);
    void tick();

signals:
    void viewChanged();
    void pendingEmailChanged();
    void cooldownChanged();

private:
    QCoro::Task<> runCredentials(
        QString restaurantName, QString ownerName, QString email, QString password, QString phone);
    QCoro::Task<> runVerify(QString code, QString email);
    QCoro::Task<> runResend(QString email);
    QCoro::Task<> runRecover(QString email);
    QCoro::Task<> runGoogle();
    void startCooldown();
    View m_view = View::SignIn;
    QString m_pendingEmail;
    int m_cooldown = 0;
    QTimer m_ticker;
    bool m_automaticTicks = true;
    bool m_encryptedConnection = false;
};

} // namespace orvenna
