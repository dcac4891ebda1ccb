#pragma once

#include "http/http_message.h"

namespace orvenna::server {

struct ServerSettings;

// The path of the server's public description.
inline constexpr QStringView kServerDescriptionPath = u"/.well-known/orvenna";

// GET /.well-known/orvenna: the server's name, version and publishable key, all a
// program needs to connect when it knows only the address. The publishable key is
// public by design (every client sends it with every request); nothing secret goes here.
HttpResponse describeServer(const HttpRequest &request, const ServerSettings &settings);

} // namespace orvenna::server
