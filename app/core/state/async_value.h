#pragma once

#include "core/errors/app_exception.h"

#include <optional>
#include <utility>

namespace orvenna {

// A value that arrives later: loading, data or error. The last data survives a
// reload and a failure, so a watcher that only shows the value keeps showing it.
template <typename T> class AsyncValue {
public:
    static AsyncValue loading(std::optional<T> previous = std::nullopt)
    {
        return AsyncValue(true, std::move(previous), std::nullopt);
    }
    static AsyncValue data(T value) { return AsyncValue(false, std::move(value), std::nullopt); }
    static AsyncValue error(AppException error, std::optional<T> previous = std::nullopt)
    {
        return AsyncValue(false, std::move(previous), std::move(error));
    }

    bool isLoading() const { return m_loading; }
    bool hasValue() const { return m_value.has_value(); }
    bool hasError() const { return m_error.has_value(); }

    // The newest data, possibly from before the current reload or failure.
    const std::optional<T> &value() const { return m_value; }
    const std::optional<AppException> &error() const { return m_error; }

    // Reloading: the data stays, the error goes.
    AsyncValue toLoading() const { return loading(m_value); }
    AsyncValue withError(AppException failure) const { return error(std::move(failure), m_value); }

private:
    AsyncValue(bool loading, std::optional<T> value, std::optional<AppException> error)
        : m_loading(loading)
        , m_value(std::move(value))
        , m_error(std::move(error))
    {
    }

    bool m_loading = true;
    std::optional<T> m_value;
    std::optional<AppException> m_error;
};

} // namespace orvenna
