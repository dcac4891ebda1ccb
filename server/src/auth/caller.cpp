#include "auth/caller.h"

#include "http/http_server.h"
#include "server_context.h"

#include <QDateTime>

namespace orvenna::server {

using namespace Qt::StringLiterals;

QString turnOf(const Caller &caller, const QHostAddress &peer)
{
    return caller.signedIn() ? caller.userId : u'@' + clientPlace(peer);
}

bool hasValidApiKey(const HttpRequest &request, const QString &publishableKey)
{
    const QByteArray header = request.header("apikey");
    const QString key = header.isEmpty() ? request.queryValue(u"apikey") : QString::fromUtf8(header);
    return !key.isEmpty() && key == publishableKey;
}

CallerOutcome identifyToken(QByteArrayView token, ServerContext &context, LiveSessions::Check check)
{
    if (token.isEmpty() || token == context.settings.publishableKey.toUtf8())
        return {};
    const std::optional<QJsonObject> claims = context.jwt.verify(token, QDateTime::currentSecsSinceEpoch());
    if (!claims || claims->value(u"sub"_s).toString().isEmpty())
        return {.problem = CallerProblem::badToken};
    Caller caller{.userId = claims->value(u"sub"_s).toString(),
        .sessionId = claims->value(u"session_id"_s).toString(),
        .claims = *claims};
    // Nobody, not this user: a caller that only looks at signedIn() must not let them in.
    if (!context.sessions.isLive(caller.sessionId, caller.userId, check))
        return {.problem = CallerProblem::sessionEnded};
    return {.caller = std::move(caller), .expiresAt = qint64(claims->value(u"exp"_s).toDouble())};
}

CallerOutcome identifyCaller(const HttpRequest &request, ServerContext &context, LiveSessions::Check check)
{
    return identifyToken(request.bearerToken(), context, check);
}

} // namespace orvenna::server
