#pragma once

#include <QByteArray>
#include <QJsonDocument>

#include <optional>

namespace orvenna::server {

// A request body as JSON, or nothing when it is not JSON the server can keep as sent:
// besides what the parser refuses, a lone UTF-16 surrogate escape ("\ud800"), which
// the parser would silently store as another character. The data API, the server
// functions and the auth endpoints all read their bodies here.
std::optional<QJsonDocument> readJsonBody(const QByteArray &body);

} // namespace orvenna::server
