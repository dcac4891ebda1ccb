#include "auth/password_hash.h"

#include <QCryptographicHash>

#include <sodium.h>

namespace orvenna::server {

QByteArray hashPassword(const QString &password)
{
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, utf8.constData(), size_t(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        throw std::bad_alloc();
    return QByteArray(out);
}

bool verifyPassword(const QByteArray &stored, const QString &password)
{
    if (stored.isEmpty())
        return false;
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), utf8.constData(), size_t(utf8.size())) == 0;
}

bool verifyPasswordOrDummy(const QByteArray &stored, const QString &password)
{
    static const QByteArray dummy = hashPassword(QStringLiteral("not-a-real-password"));
    if (stored.isEmpty()) {
        verifyPassword(dummy, password);
        return false;
    }
    return verifyPassword(stored, password);
}

QByteArray secretDigest(QByteArrayView secret)
{
    return QCryptographicHash::hash(secret, QCryptographicHash::Sha256).toHex();
}

QByteArray randomToken(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    randombytes_buf(raw.data(), size_t(raw.size()));
    return raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QString randomDigits(int digits)
{
    QString out;
    for (int i = 0; i < digits; ++i)
        out.append(QChar(u'0' + char16_t(randombytes_uniform(10))));
    return out;
}

} // namespace orvenna::server
