#include "auth/caller.h"

#include <QDateTime>

namespace orvenna::server {

using namespace Qt::StringLiterals;

bool hasValidApiKey(const HttpRequest &request, const QString &publishableKey)
{
    const QByteArray header = request.header("apikey");
    const QString key = header.isEmpty() ? request.queryValue(u"apikey") : QString::fromUtf8(header);
    return !key.isEmpty() && key == publishableKey;
}

CallerOutcome identifyCaller(const HttpRequest &request, const JwtCodec &jwt, const QString &publishableKey)
{
    const QByteArray token = request.bearerToken();
    if (token.isEmpty() || token == publishableKey.toUtf8())
        return {};
    const std::optional<QJsonObject> claims = jwt.verify(token, QDateTime::currentSecsSinceEpoch());
    if (!claims || claims->value(u"sub"_s).toString().isEmpty())
        return {Caller{}, CallerProblem::badToken};
    return {Caller{.userId = claims->value(u"sub"_s).toString(),
                   .sessionId = claims->value(u"session_id"_s).toString(),
                   .claims = *claims},
            CallerProblem::none};
}

} // namespace orvenna::server
