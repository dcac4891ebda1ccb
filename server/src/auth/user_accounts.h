#pragma once

#include "realtime/change_bus.h"
#include "store/database.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace orvenna::server {

class Mailer;
struct ServerSettings;

constexpr int kMinimumPasswordLength = 8;

struct UserRecord {
    QString id;
    QString email;
    QByteArray passwordHash; // empty for accounts made through Google
    QString emailConfirmedAt;
    QString phone;
    QJsonObject appMetadata;
    QJsonObject userMetadata;
    QString lastSignInAt;
    QString createdAt;
    QString updatedAt;

    bool confirmed() const { return !emailConfirmedAt.isEmpty(); }
};

// Addresses are kept trimmed and lower-cased, so lookups compare like with like.
QString normalizeEmail(const QString &email);
// Whether the address has the plain form local@domain that may be mailed to: the local
// part printable ASCII without quoting or separating characters, the domain dotted DNS
// labels, within the lengths mail servers accept.
bool looksLikeEmail(const QString &email);

std::optional<UserRecord> findUserByEmail(Database &db, const QString &email);
std::optional<UserRecord> findUserById(Database &db, const QString &id);

// The user object of the wire protocol (null *_at fields left out).
QJsonObject userJson(const UserRecord &user);

// Throws AuthError 422 weak_password when the password is too short.
void requireStrongPassword(const QString &password);

// Throws AuthError 400 validation_failed for a malformed address, 422 weak_password for a
// short password: what a new e-mail account is checked for before its password is hashed.
void requireNewAccount(const QString &email, const QString &password);

// Creates an account and its profiles row (full_name from metadata.full_name), with the
// stored hash of its password (see PasswordWork; none for accounts of another provider).
// Throws AuthError: 400 validation_failed (bad address), 422 user_already_exists. Runs in
// its own transaction, or joins the caller's; the profile insert is appended to
// `changes` to be published once that commits.
QString createUser(Database &db, const QString &email, const QByteArray &passwordHash, bool confirmed,
    const QJsonObject &userMetadata, QList<RowChange> *changes = nullptr,
    const QString &provider = QStringLiteral("email"));

// The account's address counts as confirmed from now, unless it already was.
void confirmEmail(Database &db, const QString &userId);
// The stored hash of a new password (see PasswordWork).
void setPassword(Database &db, const QString &userId, const QByteArray &passwordHash);
// Replaces the metadata the user keeps on the account.
void setUserMetadata(Database &db, const QString &userId, const QJsonObject &userMetadata);
// Records that `provider` vouches for the account's address, which counts as confirmed.
void linkProvider(Database &db, const UserRecord &user, const QString &provider);
// Sets the name of the account's profile (null unless a string); the change to publish
// once the caller's transaction commits, none when the account has no profile.
std::optional<RowChange> setProfileName(Database &db, const QString &userId, const QJsonValue &fullName);

// Sends a fresh 6-digit sign-up code (valid one hour) to an unconfirmed account, with
// a confirmation link when `redirectTo` is set. False when the e-mail could not be sent.
bool sendSignupCode(Database &db, Mailer &mailer, const ServerSettings &settings, const UserRecord &user,
    const QString &redirectTo = {});

// Sends a fresh 6-digit sign-in code (valid one hour) to a confirmed account. False
// when the e-mail could not be sent.
bool sendSignInCode(Database &db, Mailer &mailer, const UserRecord &user);

} // namespace orvenna::server
