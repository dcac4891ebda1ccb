#include "shared/ui/message_bar.h"

#include "core/errors/app_exception.h"
#include "core/router/router.h"
#include "shared/ui/app_context.h"

#include <QHash>

namespace orvenna {

using namespace Qt::StringLiterals;

MessageBar::MessageBar(Router &router, QObject *parent)
    : QObject(parent)
    , m_router(router)
{
}

MessageBar *MessageBar::create(QQmlEngine *, QJSEngine *)
{
    return sharedWithQml(AppContext::current().messages);
}

void MessageBar::show(const QString &text, const QString &actionText, std::function<void()> action)
{
    show(text, actionText, std::move(action), m_usualDuration);
}

void MessageBar::show(const QString &text, const QString &actionText, std::function<void()> action, int durationMs)
{
    m_text = text;
    m_actionText = actionText;
    m_action = std::move(action);
    m_duration = durationMs;
    emit changed();
}

void MessageBar::showAppError(std::exception_ptr error, std::function<void()> onRetry)
{
    const AppException failure = AppException::from(std::move(error));
    const std::optional<AppErrorAction> action = failure.action();
    if (action && *action != AppErrorAction::retry)
        show(failure.message(), appErrorActionLabel(*action), [this, action] { handleAppErrorAction(*action); });
    else if (action && onRetry)
        show(failure.message(), appErrorActionLabel(*action), std::move(onRetry));
    else
        show(failure.message());
}

void MessageBar::showMessage(const QString &text)
{
    show(text);
}

void MessageBar::showMessage(const QString &text, int durationMs)
{
    show(text, {}, {}, durationMs);
}

void MessageBar::handleAppErrorAction(AppErrorAction action)
{
    // Signing in replaces the stack; every other page opens on top, so back returns.
    static const QHash<AppErrorAction, QString> pages{{AppErrorAction::openOrders, u"/sala?tab=1"_s},
        {AppErrorAction::chooseTable, u"/sala?tab=3"_s}, {AppErrorAction::openMenu, u"/sala?tab=0"_s},
        {AppErrorAction::manageStaff, u"/employees"_s}, {AppErrorAction::contactOwner, u"/settings"_s}};
    if (action == AppErrorAction::signIn) {
        // Signed in still, the guard would send the sign-in page straight back home.
        if (m_signOut)
            m_signOut();
        m_router.go(u"/auth"_s);
    } else if (pages.contains(action)) {
        m_router.push(pages.value(action));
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
    show({});
}

} // namespace orvenna
