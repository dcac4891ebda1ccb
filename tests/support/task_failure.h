#pragma once

#include "core/errors/app_exception.h"

#include <qcoro/qcorotask.h>

#include <optional>

// The failure a task ends with, as the screens would receive it, or none. The catching
// happens inside a coroutine: QCoro::waitFor never returns from a task that throws,
// so tests wait for this instead.
template <typename T> QCoro::Task<std::optional<orvenna::AppException>> failureOf(QCoro::Task<T> task)
{
    try {
        co_await task;
    } catch (...) {
        co_return orvenna::AppException::from(std::current_exception());
    }
    co_return std::nullopt;
}

// The code of the failure a task ends with, empty when it succeeds.
inline QString failureCode(QCoro::Task<std::optional<orvenna::AppException>> task)
{
    const std::optional<orvenna::AppException> failure = QCoro::waitFor(std::move(task));
    return failure ? failure->code() : QString();
}
