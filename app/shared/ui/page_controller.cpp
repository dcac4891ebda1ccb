#include "shared/ui/page_controller.h"

#include "shared/ui/app_context.h"
#include "shared/ui/property_update.h"
#include "shared/ui/run_action.h"

namespace orvenna {

PageController::PageController(AppContext &app, QObject *parent)
    : QObject(parent)
    , m_app(app)
{
}

void PageController::setState(PageState::State state)
{
    updateProperty(this, m_state, state, &PageController::stateChanged);
}

void PageController::setErrorMessage(const QString &message)
{
    updateProperty(this, m_errorMessage, message, &PageController::errorMessageChanged);
}

void PageController::setRefreshing(bool refreshing)
{
    updateProperty(this, m_refreshing, refreshing, &PageController::refreshingChanged);
}

void PageController::setBusy(bool busy)
{
    updateProperty(this, m_busy, busy, &PageController::busyChanged);
}

QCoro::Task<bool> PageController::run(QCoro::Task<> action)
{
    return runAction(this, m_app.messages, std::move(action), [this](bool busy) { setBusy(busy); });
}

} // namespace orvenna
