#include "functions/function_failure.h"

namespace orvenna::server {

using namespace Qt::StringLiterals;

FunctionFailure::FunctionFailure(int status, QString code, const QString &message)
    : std::runtime_error(message.toStdString())
    , m_status(status)
    , m_code(std::move(code))
{
}

void failValidation(const QString &message)
{
    throw FunctionFailure(422, u"VALIDATION_ERROR"_s, message);
}

void failForbidden()
{
    throw FunctionFailure(403, u"FORBIDDEN"_s, u"Non hai i permessi per questa operazione."_s);
}

} // namespace orvenna::server
