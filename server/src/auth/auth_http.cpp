#include "auth/auth_http.h"

#include "auth/auth_errors.h"
#include "rest/json_body.h"

#include <QJsonDocument>
#include <QUrl>

namespace orvenna::server {

using namespace Qt::StringLiterals;

QJsonObject jsonBody(const HttpRequest &request)
{
    if (request.body.trimmed().isEmpty())
        return {};
    // Read as the data API reads: a lone surrogate would be stored as another character.
    const std::optional<QJsonDocument> document = readJsonBody(request.body);
    if (!document || !document->isObject())
        throw AuthError(400, u"bad_json"_s, u"Could not parse request body as JSON"_s);
    return document->object();
}

QString urlWithParams(const QString &url, const QList<QPair<QString, QString>> &params, bool inFragment)
{
    QString encoded;
    for (const auto &[name, value] : params) {
        if (!encoded.isEmpty())
            encoded += u'&';
        encoded += QString::fromLatin1(QUrl::toPercentEncoding(name)) + u'='
            + QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    QString base = url;
    QString fragment;
    const qsizetype hash = base.indexOf(u'#');
    if (hash >= 0) {
        fragment = base.mid(hash + 1);
        base.truncate(hash);
    }
    if (inFragment)
        return base + u'#' + (fragment.isEmpty() ? encoded : fragment + u'&' + encoded);
    base += (base.contains(u'?') ? u'&' : u'?') + encoded;
    return fragment.isEmpty() ? base : base + u'#' + fragment;
}

HttpResponse redirectResponse(const QString &location)
{
    HttpResponse response{.status = 302, .body = {}, .contentType = {}};
    response.withHeader("Location", location.toUtf8()).withHeader("Cache-Control", "no-store");
    return response;
}

} // namespace orvenna::server
