#pragma once

#include "shared/ui/message_bar.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace orvenna {

// Follows one action a page started (a write of its feature's actions, already under
// way): `busy` hears true at once and false when the action ends, but only while the
// page lives; a failure is shown in the bar with its suggested action. The answer is
// the action's result when it succeeded and the page is still there, so the caller
// may touch the page after `co_await` exactly when it has one.
template <typename T>
QCoro::Task<std::optional<T>> runAction(
    QObject *page, MessageBar &messages, QCoro::Task<T> action, std::function<void(bool)> busy = {})
{
    const QPointer<QObject> alive(page);
    if (busy)
        busy(true);
    std::optional<T> result;
    try {
        result = co_await std::move(action);
    } catch (...) {
        messages.showAppError(std::current_exception());
    }
    if (!alive)
        co_return std::nullopt;
    if (busy)
        busy(false);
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
inline QCoro::Task<bool> runAction(
    QObject *page, MessageBar &messages, QCoro::Task<> action, std::function<void(bool)> busy = {})
{
    co_return (co_await runAction(page, messages, detail::succeeds(std::move(action)), std::move(busy))).has_value();
}

} // namespace orvenna
