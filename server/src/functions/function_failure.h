#pragma once

#include <QString>

#include <stdexcept>

namespace orvenna::server {

// A server function refusing a call: the status and the catalogue code the
// application turns into its message, with an Italian message of our own.
class FunctionFailure : public std::runtime_error {
public:
    FunctionFailure(int status, QString code, const QString &message);

    int status() const { return m_status; }
    const QString &code() const { return m_code; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    int m_status;
    QString m_code;
};

// The failures every function shares.
[[noreturn]] void failValidation(const QString &message);
[[noreturn]] void failForbidden();

} // namespace orvenna::server
