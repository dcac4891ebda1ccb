#pragma once

#include <QString>

namespace orvenna::server {

class AuthError;

// An account that could not be created or opened, in the function's own terms.
[[noreturn]] void failAccount(const AuthError &error, const QString &failureCode);

} // namespace orvenna::server
