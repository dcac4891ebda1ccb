// AuthService: e-mail confirmation codes and links, sign-in codes, and password recovery.
#include "auth/auth_errors.h"
#include "auth/auth_http.h"
#include "auth/auth_service.h"
#include "auth/password_hash.h"
#include "auth/pkce.h"
#include "auth/recovery_page.h"
#include "http/http_server.h"
#include "mail/mailer.h"

#include <QUrl>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

AuthError codeRefused()
{
    return AuthError(403, u"otp_expired"_s, u"Token has expired or is invalid"_s);
}

bool isSignupType(const QString &type)
{
    return type == u"signup" || type == u"email";
}

} // namespace

std::optional<UserRecord> AuthService::mailRecipient(const HttpRequest &request, const QJsonObject &body)
{
    const QString email = normalizeEmail(body.value(u"email"_s).toString());
    if (!looksLikeEmail(email))
        throw AuthError(400, u"validation_failed"_s, u"Unable to validate email address: invalid format"_s);
    takeOrRefuse(m_mailRequestsByClient, clientPlace(request.peer));
    takeMailQuota(clientPlace(request.peer), email);
    return findUserByEmail(m_context.db, email);
}

void AuthService::confirmSignup(const QString &userId)
{
    Transaction transaction(m_context.db);
    m_codes.spendAddressCodes(userId);
    confirmEmail(m_context.db, userId);
    transaction.commit();
}

void AuthService::sendSignupMail(
    const UserRecord &user, const std::optional<PkceChallenge> &pkce, const QString &redirectTo)
{
    if (pkce)
        m_flows.startEmailFlow(user.id, *pkce, redirectTo);
    if (!sendSignupCode(m_context.db, m_mailer, m_context.settings, user, redirectTo))
        throw AuthError(500, u"unexpected_failure"_s, u"Error sending confirmation email"_s);
}

HttpResponse AuthService::verify(const HttpRequest &request)
{
    const QJsonObject body = jsonBody(request);
    takeOrRefuse(m_verificationsByClient, clientPlace(request.peer));
    const QString type = body.value(u"type"_s).toString();
    if (!isSignupType(type) && type != u"magiclink")
        throw AuthError(400, u"validation_failed"_s, u"Verify requires a verification type"_s);
    // A typed code of type "email" is the sign-up code or the sign-in one, whichever was sent.
    const QStringList purposes = type == u"signup" ? QStringList{u"signup"_s} : QStringList{u"signup"_s, u"sign_in"_s};
    Database &db = m_context.db;

    const QString tokenHash = body.value(u"token_hash"_s).toString();
    if (!tokenHash.isEmpty()) {
        const std::optional<OneTimeCodes::LinkMatch> match = m_codes.findLink(tokenHash, u"signup"_s);
        if (!match)
            throw codeRefused();
        confirmSignup(match->userId);
        const std::optional<UserRecord> user = findUserById(db, match->userId);
        if (!user)
            throw codeRefused();
        return HttpResponse::json(200, m_sessions.start(*user));
    }

    const QString code = body.value(u"token"_s).toString().trimmed();
    const std::optional<UserRecord> user = findUserByEmail(db, body.value(u"email"_s).toString());
    if (!user || code.isEmpty())
        throw codeRefused();
    Transaction transaction(db);
    if (!m_codes.tryCode(user->id, purposes, code)) {
        transaction.commit(); // the wrong guess counts
        throw codeRefused();
    }
    confirmSignup(user->id); // joins this transaction
    transaction.commit();
    const std::optional<UserRecord> confirmed = findUserById(db, user->id);
    return HttpResponse::json(200, m_sessions.start(confirmed ? *confirmed : *user));
}

HttpResponse AuthService::verifyLink(const HttpRequest &request)
{
    takeOrRefuse(m_verificationsByClient, clientPlace(request.peer));
    QString redirectTo;
    try {
        redirectTo = checkedRedirect(request.queryValue(u"redirect_to"));
    } catch (const AuthError &) {
        // A link is opened by a person: fall back to the plain page, never to a foreign address.
    }
    Database &db = m_context.db;
    const std::optional<OneTimeCodes::LinkMatch> match = isSignupType(request.queryValue(u"type"))
        ? m_codes.findLink(request.queryValue(u"token"), u"signup"_s)
        : std::nullopt;
    if (!match) {
        if (!redirectTo.isEmpty()) {
            return redirectResponse(urlWithParams(redirectTo,
                {{u"error"_s, u"access_denied"_s}, {u"error_code"_s, u"otp_expired"_s},
                    {u"error_description"_s, u"Email link is invalid or has expired"_s}},
                true));
        }
        return messagePage(
            403, u"Link non valido"_s, u"Il link di conferma non è valido, è scaduto oppure è già stato usato."_s);
    }
    confirmSignup(match->userId);
    const std::optional<UserRecord> user = findUserById(db, match->userId);
    if (!user)
        return messagePage(403, u"Link non valido"_s, u"L'account non esiste più."_s);

    if (const std::optional<FlowStates::Flow> flow = m_flows.pendingEmailFlow(user->id)) {
        const QString target = redirectTo.isEmpty() ? flow->redirectTo : redirectTo;
        if (!target.isEmpty())
            return finishBrowserSignIn(*user, flow->id, true, target, u"signup"_s);
    } else if (!redirectTo.isEmpty()) {
        return finishBrowserSignIn(*user, {}, false, redirectTo, u"signup"_s);
    }
    return messagePage(
        200, u"Indirizzo confermato"_s, u"Il tuo indirizzo e-mail è confermato. Ora puoi accedere all'app."_s);
}

HttpResponse AuthService::resend(const HttpRequest &request)
{
    const QJsonObject body = jsonBody(request);
    if (body.value(u"type"_s).toString() != u"signup")
        throw AuthError(400, u"validation_failed"_s, u"Missing one of these types: signup"_s);
    const std::optional<PkceChallenge> pkce = readPkceChallenge(
        body.value(u"code_challenge"_s).toString(), body.value(u"code_challenge_method"_s).toString());
    const QString redirectTo = checkedRedirect(request.queryValue(u"redirect_to"));
    const std::optional<UserRecord> user = mailRecipient(request, body);
    if (user && !user->confirmed())
        sendSignupMail(*user, pkce, redirectTo);
    return HttpResponse::json(200, QJsonObject{});
}

HttpResponse AuthService::recover(const HttpRequest &request)
{
    const QJsonObject body = jsonBody(request);
    // The page does the rest, so a PKCE challenge is only checked for form.
    readPkceChallenge(body.value(u"code_challenge"_s).toString(), body.value(u"code_challenge_method"_s).toString());
    const std::optional<UserRecord> user = mailRecipient(request, body);
    if (!user)
        return HttpResponse::json(200, QJsonObject{});

    const QByteArray token = randomToken(32);
    m_codes.replace(user->id, u"recovery"_s, {token});
    const QString link
        = m_context.settings.externalUrl() + u"/auth/v1/recover-page?token="_s + QString::fromLatin1(token);
    const bool sent = m_mailer.send(MailMessage{
        .to = user->email,
        .subject = u"Reimposta la password di Orvenna"_s,
        .textBody
        = u"Hai chiesto di reimpostare la password del tuo account Orvenna.\n\n"
          "Apri questo link entro un'ora per sceglierne una nuova:\n%1\n\n"
          "Se non l'hai chiesto tu, ignora questo messaggio: la password resta quella di prima.\n"_s.arg(link),
    });
    if (!sent)
        throw AuthError(500, u"unexpected_failure"_s, u"Error sending recovery email"_s);
    return HttpResponse::json(200, QJsonObject{});
}

HttpResponse AuthService::sendCode(const HttpRequest &request)
{
    const QJsonObject body = jsonBody(request);
    // Codes sign in existing accounts only, and the reply is the same for an unknown address.
    const std::optional<UserRecord> user = mailRecipient(request, body);
    if (!user)
        return HttpResponse::json(200, QJsonObject{});
    // An unconfirmed account gets its confirmation code: entering it confirms and signs in.
    const bool sent = user->confirmed() ? sendSignInCode(m_context.db, m_mailer, *user)
                                        : sendSignupCode(m_context.db, m_mailer, m_context.settings, *user);
    if (!sent)
        throw AuthError(500, u"unexpected_failure"_s, u"Error sending magic link email"_s);
    return HttpResponse::json(200, QJsonObject{});
}

HttpResponse AuthService::recoverPage(const HttpRequest &request)
{
    takeOrRefuse(m_verificationsByClient, clientPlace(request.peer));
    const QString token = request.queryValue(u"token");
    if (!m_codes.findLink(token, u"recovery"_s))
        return recoveryPage(RecoveryPageState::invalidLink);
    return recoveryPage(RecoveryPageState::form, token);
}

QCoro::Task<HttpResponse> AuthService::recoverPageSubmit(const HttpRequest &request)
{
    takeOrRefuse(m_verificationsByClient, clientPlace(request.peer));
    const QueryList form = parseQuery(request.body);
    const auto field = [&form](QStringView name) {
        for (const auto &[key, value] : form) {
            if (key == name)
                return value;
        }
        return QString();
    };
    const QString token = field(u"token");
    const QString password = field(u"password");
    if (!m_codes.findLink(token, u"recovery"_s))
        co_return recoveryPage(RecoveryPageState::invalidLink);
    if (password != field(u"password_confirm"))
        co_return recoveryPage(RecoveryPageState::form, token, u"Le due password non coincidono."_s);
    if (password.size() < kMinimumPasswordLength) {
        co_return recoveryPage(RecoveryPageState::form, token,
            u"La password deve avere almeno %1 caratteri."_s.arg(kMinimumPasswordLength));
    }
    const QByteArray hash = co_await passwordHash(request, password);
    // The link is looked up again: it may have been used while the hash was worked out.
    const std::optional<OneTimeCodes::LinkMatch> match = m_codes.findLink(token, u"recovery"_s);
    if (!match)
        co_return recoveryPage(RecoveryPageState::invalidLink);
    {
        Database &db = m_context.db;
        Transaction transaction(db);
        m_codes.markUsed(match->codeId);
        setPassword(db, match->userId, hash);
        // Following the link proves the address is theirs, so it counts as confirmed too.
        confirmEmail(db, match->userId);
        transaction.commit();
    }
    // Whoever knew the old password is signed out everywhere.
    m_sessions.endAll(match->userId);
    co_return recoveryPage(RecoveryPageState::done);
}

} // namespace orvenna::server
