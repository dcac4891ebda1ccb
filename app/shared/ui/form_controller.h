#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

namespace orvenna {

class AppContext;

// What every form page shows while it works: busy, the error box, and the messages
// under the fields. Operations run through `attempt`, which knows the page may be gone
// by the time a reply comes.
class FormController : public QObject {
    Q_OBJECT
    // An operation is running.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The message of the form's error box, empty when none.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    // Per field name ("email", "password", …) the message shown under it.
    Q_PROPERTY(QVariantMap fieldErrors READ fieldErrors NOTIFY fieldErrorsChanged)

public:
    explicit FormController(QObject *parent = nullptr);

    bool busy() const { return m_busy; }
    QString errorMessage() const { return m_errorMessage; }
    QVariantMap fieldErrors() const { return m_fieldErrors; }

signals:
    void busyChanged();
    void errorMessageChanged();
    void fieldErrorsChanged();

protected:
    void setBusy(bool busy);
    void setError(const QString &message);
    // Shows the failure being handled in the error box.
    void showCurrentFailure();
    // Follows one operation of the form, just started: busy while it runs, the error box
    // emptied before and showing the failure after. True when it succeeded and the page
    // is still there (the caller may then touch the page); busy stays on after a success,
    // as the page usually moves on, and is cleared after a failure.
    QCoro::Task<bool> attempt(QCoro::Task<> operation);
    // Shows the messages of the failed checks; true when every check passed.
    bool acceptFields(QVariantMap errors);

    AppContext &m_app;

private:
    bool m_busy = false;
    QString m_errorMessage;
    QVariantMap m_fieldErrors;
};

} // namespace orvenna
