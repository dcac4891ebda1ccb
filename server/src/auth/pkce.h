#pragma once

#include <QString>

#include <optional>

namespace orvenna::server {

// A PKCE challenge sent with a request that starts a sign-in flow.
struct PkceChallenge {
    QString challenge;
    QString method; // "s256" or "plain"
};

// None when neither is given; throws AuthError 400 validation_failed when only one
// is given, the method is unknown or the challenge is malformed.
std::optional<PkceChallenge> readPkceChallenge(const QString &challenge, const QString &method);

bool pkceVerifierMatches(const PkceChallenge &challenge, const QString &verifier);

} // namespace orvenna::server
