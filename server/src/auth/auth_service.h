#pragma once

#include "http/http_message.h"
#include "server_context.h"

namespace orvenna::server {

class Mailer;

// /auth/v1: sign-up, sign-in, token refresh, e-mail codes, recovery, Google sign-in
// and the signed-in user, in the platform's wire forms.
class AuthService {
public:
    AuthService(ServerContext &context, Mailer &mailer);
    HttpResponse handle(const HttpRequest &request);

private:
    ServerContext &m_context;
    Mailer &m_mailer;
};

} // namespace orvenna::server
