#pragma once

#include <QByteArray>
#include <QString>

namespace orvenna {

// A PKCE pair for one authorisation-code exchange: the verifier stays on this
// machine, the challenge (SHA-256, unpadded base64url) goes to the server.
struct PkcePair {
    QString verifier;
    QString challenge;

    static PkcePair generate();
    static QString challengeOf(const QString &verifier);
};

} // namespace orvenna
