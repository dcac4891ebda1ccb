#pragma once

#include "auth/auth_sessions.h"
#include "auth/caller.h"
#include "auth/flow_states.h"
#include "auth/one_time_codes.h"
#include "auth/rate_limiter.h"
#include "http/http_message.h"
#include "server_context.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>

#include <variant>

namespace orvenna::server {

class Mailer;

// /auth/v1: sign-up, sign-in, token refresh, e-mail codes, recovery, Google sign-in
// and the signed-in user, in the platform's wire forms.
class AuthService {
public:
    AuthService(ServerContext &context, Mailer &mailer);
    QCoro::Task<HttpResponse> handle(HttpRequest request);

private:
    // auth_routes.cpp: which handler answers a method and endpoint.
    using Answer = HttpResponse (AuthService::*)(const HttpRequest &);
    using AwaitedAnswer = QCoro::Task<HttpResponse> (AuthService::*)(const HttpRequest &);
    struct Route {
        std::variant<Answer, AwaitedAnswer> handler;
        // Pages a browser opens from an e-mail or a sign-in redirect carry no API key.
        bool fromBrowser = false;
    };
    // Keyed by "METHOD /endpoint".
    static const QHash<QString, Route> &routes();
    QCoro::Task<HttpResponse> dispatch(const HttpRequest &request, const QString &endpoint);

    // auth_service.cpp: accounts, tokens, the signed-in user
    QCoro::Task<HttpResponse> signup(const HttpRequest &request);
    QCoro::Task<HttpResponse> token(const HttpRequest &request);
    QCoro::Task<HttpResponse> passwordGrant(const HttpRequest &request, const QJsonObject &body);
    HttpResponse pkceGrant(const QJsonObject &body);
    HttpResponse logout(const HttpRequest &request);
    HttpResponse getUser(const HttpRequest &request);
    QCoro::Task<HttpResponse> updateUser(const HttpRequest &request);
    HttpResponse settingsReply(const HttpRequest &request);
    HttpResponse health(const HttpRequest &request);

    // auth_email_flows.cpp: confirmation codes and password recovery
    HttpResponse verify(const HttpRequest &request);
    HttpResponse verifyLink(const HttpRequest &request);
    HttpResponse resend(const HttpRequest &request);
    HttpResponse recover(const HttpRequest &request);
    HttpResponse sendCode(const HttpRequest &request);
    HttpResponse recoverPage(const HttpRequest &request);
    QCoro::Task<HttpResponse> recoverPageSubmit(const HttpRequest &request);
    void confirmSignup(const QString &userId);
    // The account a mail is asked for: the address checked and the mail limits taken,
    // known or not, so the reply tells nothing.
    std::optional<UserRecord> mailRecipient(const HttpRequest &request, const QJsonObject &body);
    void sendSignupMail(const UserRecord &user, const std::optional<PkceChallenge> &pkce, const QString &redirectTo);

    // auth_google_flow.cpp: sign-in with Google
    HttpResponse authorize(const HttpRequest &request);
    // Waits for Google: no transaction may be open across it.
    QCoro::Task<HttpResponse> providerCallback(const HttpRequest &request);

    // Shared by the flows that end in a browser redirect.
    HttpResponse finishBrowserSignIn(
        const UserRecord &user, const QString &flowId, bool pkce, const QString &redirectTo, const QString &type);

    QString checkedRedirect(const QString &redirectTo) const;
    struct SignedIn {
        Caller caller;
        UserRecord user;
    };
    SignedIn requireUser(const HttpRequest &request);
    void takeOrRefuse(RateLimiter &limiter, const QString &key);
    void takeMailQuota(const QString &place, const QString &email);
    // The stored hash of a new password, worked out off this thread.
    QCoro::Task<QByteArray> passwordHash(const HttpRequest &request, const QString &password);
    void publish(const QList<RowChange> &changes);

    ServerContext &m_context;
    Mailer &m_mailer;
    AuthSessions m_sessions;
    FlowStates m_flows;
    OneTimeCodes m_codes;
    RateLimiter m_requestsByClient{30, 2.0}; // sign-in and token endpoints per client address
    // E-mails asked for from one client address, whatever the recipient: a stranger
    // cannot fill other people's mailboxes by naming a new address each time. The burst
    // lets a restaurant behind one address sign up its staff together.
    RateLimiter m_mailRequestsByClient{12, 60.0};
    // One e-mail per minute to an address, and a few per hour, for each place asking:
    // a stranger's requests use up only the stranger's own quota...
    RateLimiter m_mailsByPlaceAndEmail{1, 60.0};
    RateLimiter m_mailsByPlaceAndEmailHourly{5, 720.0};
    // ...while all places together cannot flood a mailbox, except the account's own.
    RateLimiter m_mailsByEmailHourly{30, 120.0};
    RateLimiter m_verificationsByClient{360, 10.0};
};

} // namespace orvenna::server
