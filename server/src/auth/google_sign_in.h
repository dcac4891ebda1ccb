#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace orvenna::server {

class OutsideCalls;
struct ServerSettings;

struct GoogleProfile {
    QString subject;
    QString email;
    bool emailVerified = false;
    QString name;
    QString picture;
};

// Google sign-in needs its three endpoints, the client id and the secret.
bool googleEnabled(const ServerSettings &settings);

// Where the browser goes to sign in with Google; Google sends it back to
// `callbackUrl` with `state`.
QString googleAuthorizeUrl(const ServerSettings &settings, const QString &state, const QString &callbackUrl);

// Trades the authorization code for a token and reads the user's profile, each call
// with a short deadline; none, with the reason in `error`, when anything fails.
QCoro::Task<std::optional<GoogleProfile>> fetchGoogleProfile(
    OutsideCalls &outside, const ServerSettings &settings, QString code, QString callbackUrl, QString *error);

} // namespace orvenna::server
