#include "core/errors/backend_errors.h"

#include "core/json/record_reader.h"

namespace orvenna {

FunctionError::FunctionError(int status, QJsonValue body, QString reasonPhrase)
    : m_status(status)
    , m_body(std::move(body))
    , m_reasonPhrase(std::move(reasonPhrase))
{
    setText(QStringLiteral("FunctionError(status: %1, details: %2, reasonPhrase: %3)")
                .arg(QString::number(m_status), jsonValueText(m_body), m_reasonPhrase));
}

DataApiError::DataApiError(QString code, QString message, QString details, QString hint)
    : m_code(std::move(code))
    , m_message(std::move(message))
    , m_details(std::move(details))
    , m_hint(std::move(hint))
{
    setText(QStringLiteral("DataApiError(code: %1, message: %2, details: %3, hint: %4)")
                .arg(m_code, m_message, m_details, m_hint));
}

AuthError::AuthError(QString message, int status)
    : m_message(std::move(message))
    , m_status(status)
{
    setText(QStringLiteral("AuthError(message: %1, status: %2)").arg(m_message, QString::number(m_status)));
}

TransportError::TransportError(QString reason)
    : m_reason(std::move(reason))
{
    setText(QStringLiteral("TransportError(%1)").arg(m_reason));
}

} // namespace orvenna
