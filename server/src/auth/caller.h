#pragma once

#include "auth/live_sessions.h"
#include "http/http_message.h"

#include <QJsonObject>
#include <QString>

namespace orvenna::server {

struct ServerContext;

// Who sent a request: a signed-in user (from a valid access token) or nobody.
struct Caller {
    QString userId; // empty when nobody is signed in
    QString sessionId; // the session the token belongs to
    QJsonObject claims; // the verified token's claims

    bool signedIn() const { return !userId.isEmpty(); }
};

enum class CallerProblem {
    none,
    badToken, // not a token of ours, or expired
    sessionEnded, // ours and unexpired, but its session was ended (or its user deleted)
};

struct CallerOutcome {
    Caller caller;
    CallerProblem problem = CallerProblem::none;
    qint64 expiresAt = 0; // the token's "exp", seconds since the epoch; 0 for nobody
};

// Whose turn a request takes at the reader and writer threads: a signed-in user's, or
// nobody's from the same address block.
QString turnOf(const Caller &caller, const QHostAddress &peer);

// Whether the request carries the publishable key (header "apikey" or query "apikey").
bool hasValidApiKey(const HttpRequest &request, const QString &publishableKey);

// A token that is the publishable key, or empty, means nobody; any other token must be
// a valid access token of ours whose session still stands.
CallerOutcome identifyToken(
    QByteArrayView token, ServerContext &context, LiveSessions::Check check = LiveSessions::Check::cached);
// The same for a request's bearer token.
CallerOutcome identifyCaller(
    const HttpRequest &request, ServerContext &context, LiveSessions::Check check = LiveSessions::Check::cached);

} // namespace orvenna::server
