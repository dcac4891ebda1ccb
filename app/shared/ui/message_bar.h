#pragma once

#include "core/errors/app_error_action.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <optional>

namespace orvenna {

class Router;

// The floating message bar at the bottom of the window: errors with their suggested
// action, and short confirmations.
class MessageBar : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Messages)
    QML_SINGLETON
    // The message shown; empty when the bar is hidden.
    Q_PROPERTY(QString text READ text NOTIFY changed)
    // The button's label; empty when there is no button.
    Q_PROPERTY(QString actionText READ actionText NOTIFY changed)
    // How long the bar stays, in milliseconds; 0 while it waits for the user.
    Q_PROPERTY(int timeout READ timeout NOTIFY changed)

public:
    // How long a message without a button stays, in milliseconds, unless the program
    // asks for another time (a test that must see a message leave).
    static constexpr int usualDuration = 4000;

    explicit MessageBar(Router &router, QObject *parent = nullptr);
    // The running program's bar.
    static MessageBar *create(QQmlEngine *, QJSEngine *);

    QString text() const { return m_text; }
    QString actionText() const { return m_actionText; }
    int timeout() const { return m_actionText.isEmpty() ? m_duration : 0; }

    // Shows any failure as the user should read it; the button retries when `onRetry`
    // is given, or leads to the page that can resolve the failure.
    void showAppError(std::exception_ptr error, std::function<void()> onRetry = {});
    // A confirmation for the usual time.
    Q_INVOKABLE void showMessage(const QString &text);
    // A short confirmation may ask for less than the usual time.
    Q_INVOKABLE void showMessage(const QString &text, int durationMs);
    // How long a message without a button stays from now on.
    void setUsualDuration(int durationMs) { m_usualDuration = durationMs; }
    // Carries out a suggested action that is not a retry.
    void handleAppErrorAction(AppErrorAction action);
    // How "Accedi" ends the session on this machine before the sign-in page opens:
    // the session the error came from is one the server refuses.
    void setSignOut(std::function<void()> signOut) { m_signOut = std::move(signOut); }

    Q_INVOKABLE void trigger();
    Q_INVOKABLE void dismiss();

signals:
    void changed();

private:
    void show(const QString &text, const QString &actionText = {}, std::function<void()> action = {});
    void show(const QString &text, const QString &actionText, std::function<void()> action, int durationMs);

    Router &m_router;
    QString m_text;
    QString m_actionText;
    std::function<void()> m_action;
    std::function<void()> m_signOut;
    int m_usualDuration = usualDuration;
    int m_duration = usualDuration;
};

} // namespace orvenna
