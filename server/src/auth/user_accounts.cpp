#include "auth/user_accounts.h"

#include "auth/auth_errors.h"
#include "auth/one_time_codes.h"
#include "auth/password_hash.h"
#include "mail/mailer.h"
#include "settings/server_settings.h"
#include "store/stored_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

QJsonObject parseObject(const QVariant &value)
{
    return QJsonDocument::fromJson(value.toString().toUtf8()).object();
}

QString userColumns(const Database &db)
{
    return asText(db, u"id"_s) + u", email, encrypted_password, "_s + asTimestamp(db, u"email_confirmed_at"_s)
        + u", phone, "_s + asText(db, u"raw_app_meta_data"_s) + u", "_s + asText(db, u"raw_user_meta_data"_s) + u", "_s
        + asTimestamp(db, u"last_sign_in_at"_s) + u", "_s + asTimestamp(db, u"created_at"_s) + u", "_s
        + asTimestamp(db, u"updated_at"_s);
}

std::optional<UserRecord> findUser(Database &db, const QString &column, const QString &value)
{
    const SqlResult result = db.exec(u"SELECT %1 FROM users WHERE %2 = ?"_s.arg(userColumns(db), column), {value});
    if (result.rows.isEmpty())
        return std::nullopt;
    const QVariantList &row = result.rows.first();
    return UserRecord{
        .id = row[0].toString(),
        .email = row[1].toString(),
        .passwordHash = row[2].toByteArray(),
        .emailConfirmedAt = row[3].toString(),
        .phone = row[4].toString(),
        .appMetadata = parseObject(row[5]),
        .userMetadata = parseObject(row[6]),
        .lastSignInAt = row[7].toString(),
        .createdAt = row[8].toString(),
        .updatedAt = row[9].toString(),
    };
}

QString compactJson(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

QString normalizeEmail(const QString &email)
{
    return email.trimmed().toLower();
}

bool looksLikeEmail(const QString &email)
{
    // The address goes into an SMTP envelope and a mail header as it is, so only the
    // plain form is accepted: printable ASCII without the characters that quote,
    // separate or route addresses ("%" and "!" included) in the local part, and dotted
    // DNS labels after the @.
    static const QRegularExpression local(
        QRegularExpression::anchoredPattern(u"[A-Za-z0-9#$&'*+/=?^_`{|}~-]+(\\.[A-Za-z0-9#$&'*+/=?^_`{|}~-]+)*"_s));
    static const QRegularExpression label(
        QRegularExpression::anchoredPattern(u"[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?"_s));
    constexpr qsizetype maxAddress = 254, maxLocal = 64, maxLabel = 63;
    const qsizetype at = email.indexOf(u'@');
    if (email.size() > maxAddress || at < 1 || at > maxLocal || email.indexOf(u'@', at + 1) != -1)
        return false;
    if (!local.match(email.left(at)).hasMatch())
        return false;
    const QStringList labels = email.mid(at + 1).split(u'.');
    if (labels.size() < 2)
        return false;
    for (const QString &name : labels) {
        if (name.size() > maxLabel || !label.match(name).hasMatch())
            return false;
    }
    return true;
}

std::optional<UserRecord> findUserByEmail(Database &db, const QString &email)
{
    // No stored address holds a NUL, and PostgreSQL refuses one even as a value to compare.
    const QString address = normalizeEmail(email);
    if (address.contains(QChar(0)))
        return std::nullopt;
    return findUser(db, u"email"_s, address);
}

std::optional<UserRecord> findUserById(Database &db, const QString &id)
{
    return findUser(db, u"id"_s, id);
}

QJsonObject userJson(const UserRecord &user)
{
    QJsonObject out{
        {u"id"_s, user.id},
        {u"aud"_s, u"authenticated"_s},
        {u"role"_s, u"authenticated"_s},
        {u"email"_s, user.email},
        {u"phone"_s, user.phone},
        {u"app_metadata"_s, user.appMetadata},
        {u"user_metadata"_s, user.userMetadata},
        {u"identities"_s, QJsonArray()},
        {u"created_at"_s, user.createdAt},
        {u"updated_at"_s, user.updatedAt},
        {u"is_anonymous"_s, false},
    };
    if (user.confirmed()) {
        out.insert(u"email_confirmed_at"_s, user.emailConfirmedAt);
        out.insert(u"confirmed_at"_s, user.emailConfirmedAt);
    }
    if (!user.lastSignInAt.isEmpty())
        out.insert(u"last_sign_in_at"_s, user.lastSignInAt);
    return out;
}

void requireStrongPassword(const QString &password)
{
    if (password.size() < kMinimumPasswordLength) {
        throw AuthError(422, u"weak_password"_s,
            u"Password should be at least %1 characters."_s.arg(kMinimumPasswordLength),
            {{u"weak_password"_s, QJsonObject{{u"reasons"_s, QJsonArray{u"length"_s}}}}});
    }
}

void requireNewAccount(const QString &email, const QString &password)
{
    if (!looksLikeEmail(normalizeEmail(email)))
        throw AuthError(400, u"validation_failed"_s, u"Unable to validate email address: invalid format"_s);
    requireStrongPassword(password);
}

QString createUser(Database &db, const QString &email, const QByteArray &passwordHash, bool confirmed,
    const QJsonObject &userMetadata, QList<RowChange> *changes, const QString &provider)
{
    const QString address = normalizeEmail(email);
    if (!looksLikeEmail(address))
        throw AuthError(400, u"validation_failed"_s, u"Unable to validate email address: invalid format"_s);

    const QString id = newUuid();
    const QString now = timestampNow();
    const QJsonObject appMetadata{{u"provider"_s, provider}, {u"providers"_s, QJsonArray{provider}}};
    const QJsonValue fullName = userMetadata.value(u"full_name"_s);
    const QVariant fullNameValue = fullName.isString() ? QVariant(fullName.toString()) : QVariant();

    Transaction transaction(db);
    if (findUser(db, u"email"_s, address))
        throw AuthError(422, u"user_already_exists"_s, u"User already registered"_s);
    try {
        db.exec(u"INSERT INTO users (id, email, encrypted_password, email_confirmed_at, raw_app_meta_data, "
                "raw_user_meta_data, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
            {id, address, passwordHash.isEmpty() ? QVariant() : QVariant(QString::fromLatin1(passwordHash)),
                confirmed ? QVariant(now) : QVariant(), compactJson(appMetadata), compactJson(userMetadata), now, now});
    } catch (const SqlError &error) {
        if (error.sqlState() == u"23505") // lost a race with a concurrent sign-up
            throw AuthError(422, u"user_already_exists"_s, u"User already registered"_s);
        throw;
    }
    db.exec(u"INSERT INTO profiles (id, full_name, email, created_at, updated_at) VALUES (?, ?, ?, ?, ?)"_s,
        {id, fullNameValue, address, now, now});
    transaction.commit();

    if (changes) {
        changes->append(RowChange{
            .table = u"profiles"_s,
            .type = u"INSERT"_s,
            .record = {{u"id"_s, id}, {u"full_name"_s, fullName.isString() ? fullName : QJsonValue()},
                {u"email"_s, address}, {u"phone"_s, QJsonValue()}, {u"created_at"_s, now}, {u"updated_at"_s, now}},
            .oldRecord = {},
            .commitTimestamp = now,
        });
    }
    return id;
}

void confirmEmail(Database &db, const QString &userId)
{
    const QString now = timestampNow();
    db.exec(u"UPDATE users SET email_confirmed_at = ?, updated_at = ? WHERE id = ? AND email_confirmed_at IS NULL"_s,
        {now, now, userId});
}

void setPassword(Database &db, const QString &userId, const QByteArray &passwordHash)
{
    db.exec(u"UPDATE users SET encrypted_password = ?, updated_at = ? WHERE id = ?"_s,
        {QString::fromLatin1(passwordHash), timestampNow(), userId});
}

void setUserMetadata(Database &db, const QString &userId, const QJsonObject &userMetadata)
{
    db.exec(u"UPDATE users SET raw_user_meta_data = ?, updated_at = ? WHERE id = ?"_s,
        {compactJson(userMetadata), timestampNow(), userId});
}

void linkProvider(Database &db, const UserRecord &user, const QString &provider)
{
    QJsonObject appMetadata = user.appMetadata;
    QJsonArray providers = appMetadata.value(u"providers"_s).toArray();
    if (!providers.contains(provider))
        providers.append(provider);
    appMetadata.insert(u"providers"_s, providers);
    const QString now = timestampNow();
    db.exec(u"UPDATE users SET raw_app_meta_data = ?, email_confirmed_at = COALESCE(email_confirmed_at, ?), "
            "updated_at = ? WHERE id = ?"_s,
        {compactJson(appMetadata), now, now, user.id});
}

std::optional<RowChange> setProfileName(Database &db, const QString &userId, const QJsonValue &fullName)
{
    const QString now = timestampNow();
    const QJsonValue name = fullName.isString() ? fullName : QJsonValue();
    db.exec(u"UPDATE profiles SET full_name = ?, updated_at = ? WHERE id = ?"_s,
        {name.isString() ? QVariant(name.toString()) : QVariant(), now, userId});
    const SqlResult profile = db.exec(
        u"SELECT email, phone, %1 FROM profiles WHERE id = ?"_s.arg(asTimestamp(db, u"created_at"_s)), {userId});
    if (profile.rows.isEmpty())
        return std::nullopt;
    const QVariantList &row = profile.rows.first();
    const auto text
        = [](const QVariant &value) { return value.isNull() ? QJsonValue() : QJsonValue(value.toString()); };
    return RowChange{
        .table = u"profiles"_s,
        .type = u"UPDATE"_s,
        .record = {{u"id"_s, userId}, {u"full_name"_s, name}, {u"email"_s, text(row[0])}, {u"phone"_s, text(row[1])},
            {u"created_at"_s, row[2].toString()}, {u"updated_at"_s, now}},
        .oldRecord = {{u"id"_s, userId}},
        .commitTimestamp = now,
    };
}

bool sendSignInCode(Database &db, Mailer &mailer, const UserRecord &user)
{
    const QString code = randomDigits(6);
    OneTimeCodes(db).replace(user.id, u"sign_in"_s, {code.toLatin1()});
    return mailer.send(MailMessage{
        .to = user.email,
        .subject = u"Il tuo codice di accesso a Orvenna"_s,
        .textBody = u"Il tuo codice di accesso a Orvenna è: %1\n\n"
                    "Il codice vale un'ora. Se non hai chiesto tu di accedere, ignora questo messaggio.\n"_s.arg(code),
    });
}

bool sendSignupCode(
    Database &db, Mailer &mailer, const ServerSettings &settings, const UserRecord &user, const QString &redirectTo)
{
    const QString code = randomDigits(6);
    const QByteArray linkToken = randomToken(32);
    OneTimeCodes(db).replace(user.id, u"signup"_s, {code.toLatin1(), linkToken});

    QString link = settings.externalUrl() + u"/auth/v1/verify?type=signup&token="_s + QString::fromLatin1(linkToken);
    if (!redirectTo.isEmpty())
        link += u"&redirect_to="_s + QString::fromLatin1(QUrl::toPercentEncoding(redirectTo));
    return mailer.send(MailMessage{
        .to = user.email,
        .subject = u"Il tuo codice di conferma Orvenna"_s,
        .textBody = u"Benvenuto in Orvenna!\n\nIl tuo codice di conferma è: %1\n\n"
                    "Il codice vale un'ora. Puoi anche confermare l'indirizzo aprendo questo link:\n%2\n\n"
                    "Se non hai creato tu questo account, ignora questo messaggio.\n"_s.arg(code, link),
    });
}

} // namespace orvenna::server
