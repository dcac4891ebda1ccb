#include "shell/message_bar.h"

#include "core/errors/app_exception.h"
#include "core/router/router.h"

namespace orvenna {

using namespace Qt::StringLiterals;

MessageBar::MessageBar(Router &router, QObject *parent)
    : QObject(parent)
    , m_router(router)
{
}

void MessageBar::showAppError(std::exception_ptr error, std::function<void()> onRetry)
{
    const AppException failure = AppException::from(std::move(error));
    m_text = failure.message();
    m_actionText.clear();
    m_action = {};
    if (const std::optional<AppErrorAction> action = failure.action()) {
        if (*action != AppErrorAction::retry) {
            m_actionText = appErrorActionLabel(*action);
            m_action = [this, action = *action] { handleAppErrorAction(action); };
        } else if (onRetry) {
            m_actionText = appErrorActionLabel(*action);
            m_action = std::move(onRetry);
        }
    }
    emit changed();
}

void MessageBar::showMessage(const QString &text)
{
    m_text = text;
    m_actionText.clear();
    m_action = {};
    emit changed();
}

void MessageBar::handleAppErrorAction(AppErrorAction action)
{
    switch (action) {
    case AppErrorAction::retry:
        return;
    case AppErrorAction::openOrders:
        m_router.push(u"/sala?tab=1"_s);
        return;
    case AppErrorAction::chooseTable:
        m_router.push(u"/sala?tab=3"_s);
        return;
    case AppErrorAction::openMenu:
        m_router.push(u"/sala?tab=0"_s);
        return;
    case AppErrorAction::manageStaff:
        m_router.push(u"/employees"_s);
        return;
    case AppErrorAction::contactOwner:
        m_router.push(u"/settings"_s);
        return;
    case AppErrorAction::signIn:
        m_router.go(u"/auth"_s);
        return;
    }
}

void MessageBar::trigger()
{
    const std::function<void()> action = std::move(m_action);
    dismiss();
    if (action)
        action();
}

void MessageBar::dismiss()
{
    m_text.clear();
    m_actionText.clear();
    m_action = {};
    emit changed();
}

} // namespace orvenna
