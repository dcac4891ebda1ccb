#pragma once

#include <QByteArray>
#include <QString>

namespace orvenna::server {

// argon2id in libsodium's self-describing string form.
QByteArray hashPassword(const QString &password);
bool verifyPassword(const QByteArray &stored, const QString &password);
// The same, but an account without a password (unknown, or made through Google) costs
// a full verification too, so the answer time tells nothing about which it was.
bool verifyPasswordOrDummy(const QByteArray &stored, const QString &password);

// A short secret kept only as its SHA-256 (refresh tokens, codes, invitations).
QByteArray secretDigest(QByteArrayView secret);
// Random URL-safe text of `bytes` random bytes.
QByteArray randomToken(int bytes);
// A random number of exactly `digits` decimal digits, leading zeros kept.
QString randomDigits(int digits);

} // namespace orvenna::server
