#pragma once

#include "auth/jwt.h"
#include "http/http_message.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvenna::server {

// Who sent a request: a signed-in user (from a valid access token) or nobody.
struct Caller {
    QString userId;     // empty when nobody is signed in
    QString sessionId;  // the session the token belongs to
    QJsonObject claims; // the verified token's claims

    bool signedIn() const { return !userId.isEmpty(); }
};

enum class CallerProblem { none, badToken };

struct CallerOutcome {
    Caller caller;
    CallerProblem problem = CallerProblem::none;
};

// Whether the request carries the publishable key (header "apikey" or query "apikey").
bool hasValidApiKey(const HttpRequest &request, const QString &publishableKey);

// A bearer token that is the publishable key, or absent, means nobody; any other
// token must be a valid access token of ours.
CallerOutcome identifyCaller(const HttpRequest &request, const JwtCodec &jwt, const QString &publishableKey);

} // namespace orvenna::server
