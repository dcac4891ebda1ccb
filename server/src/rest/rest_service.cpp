#include "rest/rest_service.h"

namespace orvenna::server {

RestService::RestService(ServerContext &context) : m_context(context) { }

HttpResponse RestService::handle(const HttpRequest &)
{
    return HttpResponse::json(501, QJsonObject{});
}

} // namespace orvenna::server
