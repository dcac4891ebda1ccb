#pragma once

#include "core/errors/app_error_action.h"
#include "core/errors/constraint_messages.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <exception>
#include <optional>

namespace orvenna {

// The optional values a failure is built from besides its code.
struct AppErrorContext {
    QJsonValue details = QJsonValue(QJsonValue::Undefined);
    std::optional<QString> serverMessage = std::nullopt;
    std::optional<int> status = std::nullopt;
};

// The one failure that reaches the user: a stable upper-case code, an Italian
// message ready to show, the raw details (never shown) and a suggested action.
class AppException : public std::exception {
public:
    AppException(QString code, QString message, QJsonValue details = QJsonValue(QJsonValue::Undefined),
        std::optional<AppErrorAction> action = std::nullopt);

    // From a code (possibly absent) with the catalogue, a message sent by the
    // server and, as last resort, the HTTP status.
    static AppException fromCode(const std::optional<QString> &code, const AppErrorContext &context = {});
    // From a server-function reply that arrived with a status the caller refuses.
    static AppException fromData(const QJsonValue &body, int status);
    // From anything that was thrown; never throws itself.
    static AppException from(std::exception_ptr error);
    // The same, for a write whose refusal by a unique or foreign key is said in
    // `constraints`' words.
    static AppException from(std::exception_ptr error, const ConstraintMessages &constraints);

    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    const QJsonValue &details() const { return m_details; }
    std::optional<AppErrorAction> action() const { return m_action; }

    // "AppException(CODE): message"
    QString toString() const;
    const char *what() const noexcept override { return m_text.constData(); }

private:
    QString m_code;
    QString m_message;
    QJsonValue m_details;
    std::optional<AppErrorAction> m_action;
    QByteArray m_text;
};

} // namespace orvenna
