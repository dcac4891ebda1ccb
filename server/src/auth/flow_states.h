#pragma once

#include "auth/pkce.h"
#include "store/database.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace orvenna::server {

// The flow_states table: sign-in round trips that end in a browser redirect. A flow
// is an e-mail confirmation started with a PKCE challenge, or a trip to Google; it
// ends in a one-time auth code the app trades for a session (or is dropped). Secrets
// (the provider's state, the auth code) are stored as digests only.
class FlowStates {
public:
    explicit FlowStates(Database &db);

    // The user's e-mail confirmation flow, replacing any earlier one; valid an hour.
    void startEmailFlow(const QString &userId, const PkceChallenge &pkce, const QString &redirectTo);
    // A round trip to a provider under `state`, valid `seconds`; drops abandoned ones.
    void startProviderFlow(const QString &provider, const std::optional<PkceChallenge> &pkce, const QString &redirectTo,
        const QByteArray &state, qint64 seconds);

    struct Flow {
        QString id;
        QString userId;
        PkceChallenge pkce; // empty challenge: the flow hands tokens over directly
        QString redirectTo;
    };
    // The user's e-mail flow not yet ended in a code, unexpired.
    std::optional<Flow> pendingEmailFlow(const QString &userId);
    // The unexpired flow of a provider round trip with this state.
    std::optional<Flow> providerFlow(const QString &provider, const QString &state);
    // The unexpired flow this auth code was issued for.
    std::optional<Flow> authCodeFlow(const QString &authCode);

    // A provider's state is good for one callback.
    void spendProviderState(const QString &flowId);
    // Ends the flow in a fresh auth code for the user, valid five minutes; the code.
    QByteArray issueAuthCode(const QString &flowId, const QString &userId);
    void remove(const QString &flowId);

private:
    std::optional<Flow> findOne(const QString &condition, const QVariantList &params);

    Database &m_db;
};

} // namespace orvenna::server
