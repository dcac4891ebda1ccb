#include "auth/pkce.h"

#include "auth/auth_errors.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <sodium.h>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

bool wellFormed(const QString &text)
{
    static const QRegularExpression pattern(u"^[A-Za-z0-9._~-]{43,128}$"_s);
    return pattern.match(text).hasMatch();
}

AuthError invalid(const QString &message)
{
    return AuthError(400, u"validation_failed"_s, message);
}

} // namespace

std::optional<PkceChallenge> readPkceChallenge(const QString &challenge, const QString &method)
{
    if (challenge.isEmpty() && method.isEmpty())
        return std::nullopt;
    if (challenge.isEmpty() || method.isEmpty())
        throw invalid(u"PKCE flow requires code_challenge_method and code_challenge"_s);
    const QString normalized = method.toLower();
    if (normalized != u"s256" && normalized != u"plain")
        throw invalid(u"Code challenge method not supported"_s);
    if (!wellFormed(challenge))
        throw invalid(u"Code challenge has to be between 43 and 128 characters of [A-Za-z0-9._~-]"_s);
    return PkceChallenge{challenge, normalized};
}

bool pkceVerifierMatches(const PkceChallenge &challenge, const QString &verifier)
{
    if (!wellFormed(verifier))
        return false;
    const QByteArray expected = challenge.challenge.toLatin1();
    const QByteArray actual = challenge.method == u"s256"
        ? QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
              .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        : verifier.toLatin1();
    return actual.size() == expected.size()
        && sodium_memcmp(actual.constData(), expected.constData(), size_t(actual.size())) == 0;
}

} // namespace orvenna::server
