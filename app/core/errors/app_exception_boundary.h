#pragma once

#include "core/errors/app_exception.h"

#include <exception>

// The boundary of a repository operation: whatever its body throws leaves as the one
// error type the screens show; an AppException raised inside passes unchanged.
// Wraps a coroutine body: `QCoro::Task<T> f() { ORVENNA_AS_APP_EXCEPTION({ ... co_return x; }) }`.
#define ORVENNA_AS_APP_EXCEPTION(...)                                                                                  \
    try {                                                                                                              \
        __VA_ARGS__                                                                                                    \
    } catch (...) {                                                                                                    \
        throw ::orvenna::AppException::from(std::current_exception());                                                 \
    }

// The same for a write: a refusal by a unique or foreign key is said with the
// ConstraintMessages `constraints` (a name, declared before the try).
#define ORVENNA_AS_APP_EXCEPTION_NAMING(constraints, ...)                                                              \
    try {                                                                                                              \
        __VA_ARGS__                                                                                                    \
    } catch (...) {                                                                                                    \
        throw ::orvenna::AppException::from(std::current_exception(), constraints);                                    \
    }
