#include "auth/flow_states.h"

#include "auth/password_hash.h"
#include "store/stored_values.h"

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kEmailFlowSeconds = 3600;
constexpr qint64 kAuthCodeSeconds = 300;

QString digestOf(QByteArrayView secret)
{
    return QString::fromLatin1(secretDigest(secret));
}

QVariant nullIfEmpty(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

FlowStates::FlowStates(Database &db)
    : m_db(db)
{
}

void FlowStates::startEmailFlow(const QString &userId, const PkceChallenge &pkce, const QString &redirectTo)
{
    Transaction transaction(m_db);
    m_db.exec(u"DELETE FROM flow_states WHERE user_id = ? AND provider = 'email'"_s, {userId});
    m_db.exec(u"INSERT INTO flow_states (id, user_id, provider, code_challenge, code_challenge_method, redirect_to, "
              "expires_at, created_at) VALUES (?, ?, 'email', ?, ?, ?, ?, ?)"_s,
        {newUuid(), userId, pkce.challenge, pkce.method, nullIfEmpty(redirectTo), timestampIn(kEmailFlowSeconds),
            timestampNow()});
    transaction.commit();
}

void FlowStates::startProviderFlow(const QString &provider, const std::optional<PkceChallenge> &pkce,
    const QString &redirectTo, const QByteArray &state, qint64 seconds)
{
    Transaction transaction(m_db);
    // Abandoned round trips are dropped here rather than by a timer.
    m_db.exec(u"DELETE FROM flow_states WHERE expires_at < ?"_s, {timestampNow()});
    m_db.exec(u"INSERT INTO flow_states (id, provider, code_challenge, code_challenge_method, redirect_to, "
              "provider_state, expires_at, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
        {newUuid(), provider, pkce ? pkce->challenge : QString(u""_s), pkce ? pkce->method : QString(u""_s), redirectTo,
            digestOf(state), timestampIn(seconds), timestampNow()});
    transaction.commit();
}

std::optional<FlowStates::Flow> FlowStates::findOne(const QString &condition, const QVariantList &params)
{
    const SqlResult found = m_db.exec(u"SELECT %1, %2, code_challenge, code_challenge_method, redirect_to "
                                      "FROM flow_states WHERE %3 AND expires_at > ?"_s.arg(
                                          asText(m_db, u"id"_s), asText(m_db, u"user_id"_s), condition),
        params + QVariantList{timestampNow()});
    if (found.rows.isEmpty())
        return std::nullopt;
    const QVariantList &row = found.rows.first();
    return Flow{row[0].toString(), row[1].toString(), {row[2].toString(), row[3].toString()}, row[4].toString()};
}

std::optional<FlowStates::Flow> FlowStates::pendingEmailFlow(const QString &userId)
{
    return findOne(u"user_id = ? AND provider = 'email' AND auth_code_hash IS NULL"_s, {userId});
}

std::optional<FlowStates::Flow> FlowStates::providerFlow(const QString &provider, const QString &state)
{
    return findOne(u"provider_state = ? AND provider = ?"_s, {digestOf(state.toUtf8()), provider});
}

std::optional<FlowStates::Flow> FlowStates::authCodeFlow(const QString &authCode)
{
    return findOne(u"auth_code_hash = ?"_s, {digestOf(authCode.toUtf8())});
}

void FlowStates::spendProviderState(const QString &flowId)
{
    m_db.exec(u"UPDATE flow_states SET provider_state = NULL WHERE id = ?"_s, {flowId});
}

QByteArray FlowStates::issueAuthCode(const QString &flowId, const QString &userId)
{
    const QByteArray code = randomToken(32);
    m_db.exec(u"UPDATE flow_states SET auth_code_hash = ?, user_id = ?, provider_state = NULL, expires_at = ? "
              "WHERE id = ?"_s,
        {digestOf(code), userId, timestampIn(kAuthCodeSeconds), flowId});
    return code;
}

void FlowStates::remove(const QString &flowId)
{
    m_db.exec(u"DELETE FROM flow_states WHERE id = ?"_s, {flowId});
}

} // namespace orvenna::server
