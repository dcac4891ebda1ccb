#include "settings/data_folder.h"

#include <QDir>
#include <QFile>

#include <sodium.h>

#include <optional>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

// HS256 keys shorter than the hash's own output weaken it.
constexpr qsizetype kMinJwtSecretBytes = 32;

bool writeOwnerOnly(const QString &path, const QByteArray &value, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = u"cannot create %1"_s.arg(path);
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(value + '\n');
    return true;
}

// Reads a secret kept in the data folder, creating it (owner-only) on first start.
// The file holds the value exactly as it is used, `prefix` included, so that it can
// be handed to clients as it stands; a file from before the prefix was stored gets it.
std::optional<QByteArray> persistentSecret(const QString &path, int bytes, QByteArrayView prefix, QString *error)
{
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            *error = u"cannot read %1"_s.arg(path);
            return std::nullopt;
        }
        const QByteArray value = file.readAll().trimmed();
        file.close();
        if (value.startsWith(prefix) && value.size() > prefix.size())
            return value;
        if (!value.isEmpty()) {
            const QByteArray upgraded = prefix.toByteArray() + value;
            return writeOwnerOnly(path, upgraded, error) ? std::optional(upgraded) : std::nullopt;
        }
    }
    QByteArray raw(bytes, Qt::Uninitialized);
    randombytes_buf(raw.data(), size_t(raw.size()));
    const QByteArray value
        = prefix.toByteArray() + raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return writeOwnerOnly(path, value, error) ? std::optional(value) : std::nullopt;
}

} // namespace

QString prepareDataFolder(ServerSettings &settings)
{
    if (!QDir().mkpath(settings.dataDir))
        return u"cannot create the data folder %1"_s.arg(settings.dataDir);
    QFile::setPermissions(settings.dataDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (sodium_init() < 0)
        return u"libsodium could not be initialised"_s;

    QString error;
    const QString &jwtSecretFile = settings.jwtSecretFile;
    const std::optional<QByteArray> jwtSecret = persistentSecret(jwtSecretFile, 48, {}, &error);
    if (!jwtSecret)
        return error;
    if (QFile::permissions(jwtSecretFile) & (QFileDevice::ReadGroup | QFileDevice::ReadOther))
        qWarning("orvenna-server: %s can be read by other users of this machine", qPrintable(jwtSecretFile));
    if (jwtSecret->size() < kMinJwtSecretBytes)
        return u"the JWT secret in %1 is too short: at least %2 characters"_s.arg(jwtSecretFile)
            .arg(kMinJwtSecretBytes);
    settings.jwtSecret = *jwtSecret;
    if (settings.publishableKey.isEmpty()) {
        const std::optional<QByteArray> key
            = persistentSecret(settings.dataDir + u"/publishable_key"_s, 24, "sb_publishable_", &error);
        if (!key)
            return error;
        settings.publishableKey = QString::fromLatin1(*key);
    }
    return {};
}

} // namespace orvenna::server
