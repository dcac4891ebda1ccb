#include "shared/ui/form_controller.h"

#include "core/errors/app_exception.h"
#include "shared/ui/app_context.h"

#include <QPointer>

namespace orvenna {

FormController::FormController(QObject *parent)
    : QObject(parent)
    , m_app(AppContext::current())
{
}

void FormController::setBusy(bool busy)
{
    if (busy != m_busy) {
        m_busy = busy;
        emit busyChanged();
    }
}

void FormController::setError(const QString &message)
{
    if (message != m_errorMessage) {
        m_errorMessage = message;
        emit errorMessageChanged();
    }
}

void FormController::showCurrentFailure()
{
    setError(AppException::from(std::current_exception()).message());
}

bool FormController::acceptFields(QVariantMap errors)
{
    m_fieldErrors = std::move(errors);
    emit fieldErrorsChanged();
    return m_fieldErrors.isEmpty();
}

QCoro::Task<bool> FormController::attempt(QCoro::Task<> operation)
{
    const QPointer<FormController> self(this);
    setBusy(true);
    setError({});
    try {
        co_await std::move(operation);
    } catch (...) {
        if (self) {
            showCurrentFailure();
            setBusy(false);
        }
        co_return false;
    }
    co_return !self.isNull();
}

} // namespace orvenna
