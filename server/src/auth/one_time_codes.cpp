#include "auth/one_time_codes.h"

#include "auth/password_hash.h"
#include "store/stored_values.h"

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kCodeSeconds = 3600;
// A code is dead after this many wrong guesses; 5 guesses at a 6-digit code.
constexpr int kMaxCodeAttempts = 5;
// Link tokens are long; anything shorter is a 6-digit code, which a link must not accept.
constexpr qsizetype kMinLinkTokenLength = 32;

QString digestOf(QByteArrayView secret)
{
    return QString::fromLatin1(secretDigest(secret));
}

// "purpose IN (?, …)" for the purposes, bound.
QString purposeIn(const QStringList &purposes)
{
    QStringList marks(purposes.size(), u"?"_s);
    return u"purpose IN ("_s + marks.join(u", "_s) + u')';
}

QVariantList valuesOf(const QStringList &texts)
{
    return QVariantList(texts.cbegin(), texts.cend());
}

} // namespace

OneTimeCodes::OneTimeCodes(Database &db)
    : m_db(db)
{
}

void OneTimeCodes::replace(const QString &userId, const QString &purpose, const QList<QByteArray> &secrets)
{
    const QString now = timestampNow();
    const QString expiresAt = timestampIn(kCodeSeconds);
    Transaction transaction(m_db);
    // Only the newest code counts.
    m_db.exec(u"UPDATE one_time_codes SET used_at = ? WHERE user_id = ? AND purpose = ? AND used_at IS NULL"_s,
        {now, userId, purpose});
    for (const QByteArray &secret : secrets) {
        m_db.exec(u"INSERT INTO one_time_codes (id, user_id, purpose, code_hash, expires_at, created_at) "
                  "VALUES (?, ?, ?, ?, ?, ?)"_s,
            {newUuid(), userId, purpose, digestOf(secret), expiresAt, now});
    }
    transaction.commit();
}

std::optional<OneTimeCodes::LinkMatch> OneTimeCodes::findLink(const QString &token, const QString &purpose)
{
    if (token.size() < kMinLinkTokenLength)
        return std::nullopt;
    const SqlResult found = m_db.exec(u"SELECT %1, %2 FROM one_time_codes WHERE code_hash = ? AND purpose = ? "
                                      "AND used_at IS NULL AND expires_at > ? AND attempts < ?"_s.arg(
                                          asText(m_db, u"id"_s), asText(m_db, u"user_id"_s)),
        {digestOf(token.toUtf8()), purpose, timestampNow(), kMaxCodeAttempts});
    if (found.rows.isEmpty())
        return std::nullopt;
    return LinkMatch{found.rows.first()[0].toString(), found.rows.first()[1].toString()};
}

bool OneTimeCodes::tryCode(const QString &userId, const QStringList &purposes, const QString &code)
{
    const QString digest = digestOf(code.toUtf8());
    Transaction transaction(m_db);
    const SqlResult live = m_db.exec(u"SELECT code_hash FROM one_time_codes WHERE user_id = ? AND "_s
            + purposeIn(purposes) + u" AND used_at IS NULL AND expires_at > ? AND attempts < ?"_s,
        QVariantList{userId} + valuesOf(purposes) + QVariantList{timestampNow(), kMaxCodeAttempts});
    bool matched = false;
    for (const QVariantList &row : live.rows)
        matched = matched || row[0].toString() == digest;
    if (!matched) {
        m_db.exec(u"UPDATE one_time_codes SET attempts = attempts + 1 WHERE user_id = ? AND "_s + purposeIn(purposes)
                + u" AND used_at IS NULL"_s,
            QVariantList{userId} + valuesOf(purposes));
    }
    transaction.commit();
    return matched;
}

void OneTimeCodes::markUsed(const QString &codeId)
{
    m_db.exec(u"UPDATE one_time_codes SET used_at = ? WHERE id = ?"_s, {timestampNow(), codeId});
}

void OneTimeCodes::spendAddressCodes(const QString &userId)
{
    m_db.exec(u"UPDATE one_time_codes SET used_at = ? WHERE user_id = ? AND purpose IN ('signup', 'sign_in') "
              "AND used_at IS NULL"_s,
        {timestampNow(), userId});
}

} // namespace orvenna::server
