#pragma once

#include "http/http_message.h"

#include <QJsonObject>
#include <QString>

#include <stdexcept>

namespace orvenna::server {

// A refusal of the auth service, thrown by the handlers and written by
// authErrorResponse in the form the caller asked for.
class AuthError : public std::runtime_error {
public:
    AuthError(int status, QString code, QString message, QJsonObject extra = {});

    int status() const { return m_status; }
    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    const QJsonObject &extra() const { return m_extra; }

private:
    int m_status;
    QString m_code;
    QString m_message;
    QJsonObject m_extra; // extra fields of the body, e.g. weak_password reasons
};

// With "X-Supabase-Api-Version: 2024-01-01": {"code","message"} and the header echoed;
// otherwise the legacy {"code":<status>,"error_code","msg"}. Always x-sb-error-code.
HttpResponse authErrorResponse(const HttpRequest &request, const AuthError &error);

} // namespace orvenna::server
