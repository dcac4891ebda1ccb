#pragma once

#include "shared/ui/message_bar.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace orvenna {

// What a page hears of one of its actions.
struct ActionHooks {
    // Run at once, and when the action ended while the page still lives.
    std::function<void()> started;
    std::function<void()> ended;
    // The failure's «Riprova», when the page can do the action again; offered only
    // while the page lives.
    std::function<void()> retry;
};

// Follows one action a page started (a write of its feature's actions, already under
// way): the hooks say when it starts and ends while the page lives, and a failure is
// shown in the bar with its suggested action. The answer is the action's result when
// it succeeded and the page is still there, so the caller may touch the page after
// `co_await` exactly when it has one.
template <typename T>
QCoro::Task<std::optional<T>> runAction(
    QObject *page, MessageBar &messages, QCoro::Task<T> action, ActionHooks hooks = {})
{
    const QPointer<QObject> alive(page);
    if (hooks.started)
        hooks.started();
    std::optional<T> result;
    try {
        result = co_await std::move(action);
    } catch (...) {
        std::function<void()> retry;
        if (hooks.retry)
            retry = [alive, again = hooks.retry] {
                if (alive)
                    again();
            };
        messages.showAppError(std::current_exception(), std::move(retry));
    }
    if (!alive)
        co_return std::nullopt;
    if (hooks.ended)
        hooks.ended();
    co_return result;
}

namespace detail {
inline QCoro::Task<bool> succeeds(QCoro::Task<> action)
{
    co_await std::move(action);
    co_return true;
}
} // namespace detail

// The same for an action without a result: true when it succeeded and the page lives.
inline QCoro::Task<bool> runAction(QObject *page, MessageBar &messages, QCoro::Task<> action, ActionHooks hooks = {})
{
    // Named, not awaited in place: g++ 12 destroys a co_await full-expression's temporaries twice.
    auto outcome = runAction(page, messages, detail::succeeds(std::move(action)), std::move(hooks));
    const std::optional<bool> succeeded = co_await outcome;
    co_return succeeded.has_value();
}

// `action`, then `confirmation` in the bar once it succeeded, whether or not the page
// that started it is still open.
inline QCoro::Task<> thenTell(MessageBar &messages, QCoro::Task<> action, QString confirmation)
{
    co_await std::move(action);
    messages.showMessage(confirmation);
}

// `action`, then what it answered in the bar, whether or not its page is still open.
inline QCoro::Task<> thenTell(MessageBar &messages, QCoro::Task<QString> action)
{
    const QString told = co_await std::move(action);
    messages.showMessage(told);
}

} // namespace orvenna
