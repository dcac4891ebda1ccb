#include "core/supabase/pkce.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <array>

namespace orvenna {

PkcePair PkcePair::generate()
{
    // 48 random bytes give a 64-character verifier, inside the 43–128 the standard allows.
    std::array<quint32, 12> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), sizeof(words));
    const QString verifier
        = QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    return {verifier, challengeOf(verifier)};
}

QString PkcePair::challengeOf(const QString &verifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace orvenna
