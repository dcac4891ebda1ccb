#pragma once

#include "core/errors/app_exception.h"

#include <qcoro/qcorotask.h>

#include <optional>

// Runs an operation the way a repository's caller does and gives the failure it ends
// with, as the screens would receive it. The catching happens inside a coroutine, so
// the wait always ends with a value (waiting directly on a throwing task did not
// come back).
template <typename T> QCoro::Task<std::optional<orvenna::AppException>> capturedFailure(QCoro::Task<T> task)
{
    try {
        co_await task;
    } catch (...) {
        co_return orvenna::AppException::from(std::current_exception());
    }
    co_return std::nullopt;
}

template <typename T> std::optional<orvenna::AppException> failureOf(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(capturedFailure(std::move(task)));
}
