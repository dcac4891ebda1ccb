#pragma once

#include "http/http_message.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

namespace orvenna::server {

// The JSON object of a request body ({} when empty); throws AuthError 400 bad_json.
QJsonObject jsonBody(const HttpRequest &request);

// `url` with the pairs added to its query, or to its fragment when `inFragment`
// (the implicit flow hands tokens over in the fragment so they never reach a server).
QString urlWithParams(const QString &url, const QList<QPair<QString, QString>> &params, bool inFragment = false);

HttpResponse redirectResponse(const QString &location);

} // namespace orvenna::server
