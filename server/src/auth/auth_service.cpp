#include "auth/auth_service.h"

namespace orvenna::server {

AuthService::AuthService(ServerContext &context, Mailer &mailer) : m_context(context), m_mailer(mailer) { }

HttpResponse AuthService::handle(const HttpRequest &)
{
    return HttpResponse::json(501, QJsonObject{});
}

} // namespace orvenna::server
