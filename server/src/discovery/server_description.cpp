#include "discovery/server_description.h"

#include "settings/server_settings.h"

#include <QJsonObject>

namespace orvenna::server {

using namespace Qt::StringLiterals;

HttpResponse describeServer(const HttpRequest &request, const ServerSettings &settings)
{
    if (request.method != "GET" && request.method != "HEAD")
        return plainError(405, u"Method not allowed"_s).withHeader("Allow", "GET, HEAD");
    return HttpResponse::json(200,
        QJsonObject{{u"name"_s, u"orvenna-server"_s}, {u"version"_s, QStringLiteral(ORVENNA_VERSION)},
            {u"publishable_key"_s, settings.publishableKey}})
        .withHeader("Cache-Control", "no-cache")
        .withHeader("Access-Control-Allow-Origin", "*");
}

} // namespace orvenna::server
