#include "auth/auth_errors.h"

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

constexpr QByteArrayView kApiVersionHeader = "X-Supabase-Api-Version";

} // namespace

AuthError::AuthError(int status, QString code, QString message, QJsonObject extra)
    : std::runtime_error(code.toStdString())
    , m_status(status)
    , m_code(std::move(code))
    , m_message(std::move(message))
    , m_extra(std::move(extra))
{
}

HttpResponse authErrorResponse(const HttpRequest &request, const AuthError &error)
{
    const QByteArray version = request.header(kApiVersionHeader).trimmed();
    // A dated version from 2024-01-01 on selects the current form (ISO dates compare as
    // text); clients that send none keep the old one.
    const bool current = version.size() == 10 && version[4] == '-' && version[7] == '-' && version >= "2024-01-01";
    QJsonObject body = error.extra();
    if (current) {
        body.insert(u"code"_s, error.code());
        body.insert(u"message"_s, error.message());
    } else {
        body.insert(u"code"_s, error.status());
        body.insert(u"error_code"_s, error.code());
        body.insert(u"msg"_s, error.message());
    }
    HttpResponse response = HttpResponse::json(error.status(), body);
    response.withHeader("x-sb-error-code", error.code().toUtf8());
    if (current)
        response.withHeader(kApiVersionHeader.toByteArray(), "2024-01-01");
    return response;
}

} // namespace orvenna::server
