#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace orvenna {

class AppContext;

// What every form page shows while it works: busy, the error box, and the messages
// under the fields. Its operations check `alive` after each wait: the page may be gone.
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
    ~FormController() override;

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
    // Shows the messages of the failed checks; true when every check passed.
    bool acceptFields(QVariantMap errors);

    AppContext &m_app;
    // False once the page is gone.
    const std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

private:
    bool m_busy = false;
    QString m_errorMessage;
    QVariantMap m_fieldErrors;
};

} // namespace orvenna
