#pragma once

#include "core/errors/app_exception.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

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

// The task's result; a failure is rethrown as std::runtime_error naming it, so a test
// reports what went wrong instead of waiting forever.
template <typename T> T awaited(QCoro::Task<T> task)
{
    std::optional<orvenna::AppException> failure;
    auto settle = [&]() -> QCoro::Task<std::optional<T>> {
        try {
            co_return co_await task;
        } catch (...) {
            failure = orvenna::AppException::from(std::current_exception());
        }
        co_return std::nullopt;
    };
    std::optional<T> result = QCoro::waitFor(settle());
    if (failure) {
        qWarning("%s", failure->what());
        throw std::runtime_error(failure->what());
    }
    return std::move(*result);
}

inline void awaited(QCoro::Task<> task)
{
    if (const std::optional<orvenna::AppException> failure = QCoro::waitFor(failureOf(std::move(task)))) {
        qWarning("%s", failure->what());
        throw std::runtime_error(failure->what());
    }
}
