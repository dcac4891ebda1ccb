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

QCoro::Task<bool> PageController::run(QCoro::Task<> action, std::function<void()> retry)
{
    // Busy while any of its actions runs: two may overlap where a page allows it.
    const auto running = [this](int change) {
        m_running += change;
        setBusy(m_running > 0);
    };
    return runAction(this, m_app.messages, std::move(action),
        {[running] { running(1); }, [running] { running(-1); }, std::move(retry)});
}

QCoro::Task<bool> PageController::runOnRow(const QString &rowId, QCoro::Task<> action, std::function<void()> retry)
{
    const auto busy = [this, rowId](bool isBusy) {
        if (isBusy)
            m_busyRows.insert(rowId);
        else
            m_busyRows.remove(rowId);
        showRows();
    };
    return runAction(
        this, m_app.messages, std::move(action), {[busy] { busy(true); }, [busy] { busy(false); }, std::move(retry)});
}

} // namespace orvenna
