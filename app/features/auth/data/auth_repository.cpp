#include "features/auth/data/auth_repository.h"

#include "core/errors/app_exception.h"
#include "core/errors/app_exception_boundary.h"
#include "core/platform/url_launcher.h"
#include "core/supabase/supabase_client.h"

#include <QJsonObject>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

QString normalisedEmail(const QString &email)
{
    return email.trimmed().toLower();
}

// "error"."message" of a reply body, when it has one.
std::optional<QString> serverMessage(const QJsonValue &body)
{
    const QJsonValue message = body.toObject().value(u"error"_s).toObject().value(u"message"_s);
    if (!message.isString())
        return std::nullopt;
    return message.toString();
}

// A success status the operation does not accept.
AppException refusedSuccess(const QString &code, const FunctionReply &reply, const QString &fallback)
{
    return AppException(code, serverMessage(reply.body).value_or(fallback), reply.body);
}

} // namespace

AuthRepository::AuthRepository(SupabaseClient &client, std::shared_ptr<UrlLauncher> launcher)
    : m_client(client)
    , m_launcher(std::move(launcher))
{
}

QCoro::Task<> AuthRepository::signIn(QString email, QString password){
    ORVENNA_AS_APP_EXCEPTION({ co_await m_client.signInWithPassword(email.trimmed(), password); })}

QCoro::Task<> AuthRepository::signInWithGoogle(){ORVENNA_AS_APP_EXCEPTION({
    const QUrl address = m_client.authorizeUrl(u"google"_s, QString(signInRedirect));
    if (!m_launcher->open(address))
        throw AppException(u"BROWSER_UNAVAILABLE"_s, u"Impossibile aprire il browser per l'accesso con Google."_s);
    co_return;
})}

QCoro::Task<RegistrationOutcome> AuthRepository::registerRestaurant(QString email, QString ownerName, QString password,
    QString phone, QString restaurantName){ORVENNA_AS_APP_EXCEPTION({
    const QString address = normalisedEmail(email);
    QJsonObject body{{u"restaurant_name"_s, restaurantName.trimmed()}, {u"owner_name"_s, ownerName.trimmed()},
        {u"email"_s, address}, {u"password"_s, password}};
    if (!phone.trimmed().isEmpty())
        body.insert(u"phone"_s, phone.trimmed());
    const FunctionReply reply = co_await m_client.invoke(u"register-restaurant"_s, body);
    if (reply.status != 200 && reply.status != 201)
        throw refusedSuccess(u"REGISTRATION_FAILED"_s, reply, u"Registrazione non riuscita."_s);
    if (reply.body.toObject().value(u"requires_email_verification"_s) == QJsonValue(true)) {
        co_await m_client.resendSignupCode(address);
        co_return RegistrationOutcome{.requiresEmailVerification = true};
    }
    co_await m_client.signInWithPassword(address, password);
    co_return RegistrationOutcome{.requiresEmailVerification = false};
})}

QCoro::Task<> AuthRepository::verifySignupOtp(QString code, QString email){
    ORVENNA_AS_APP_EXCEPTION({ co_await m_client.verifyOtp(normalisedEmail(email), code.trimmed(), u"signup"_s); })}

QCoro::Task<> AuthRepository::resendSignupOtp(QString email){
    ORVENNA_AS_APP_EXCEPTION({ co_await m_client.resendSignupCode(normalisedEmail(email)); })}

QCoro::Task<> AuthRepository::sendPasswordReset(QString email){
    ORVENNA_AS_APP_EXCEPTION({ co_await m_client.sendPasswordRecovery(normalisedEmail(email)); })}

QCoro::Task<> AuthRepository::signOut()
{
    co_await m_client.signOut();
}

QCoro::Task<> AuthRepository::deleteAccount(){ORVENNA_AS_APP_EXCEPTION({
    const FunctionReply reply = co_await m_client.invoke(u"delete-account"_s);
    if (reply.status != 200)
        throw AppException::fromData(reply.body, reply.status);
})}

QCoro::Task<> AuthRepository::createRestaurantForCurrentUser(
    QString ownerName, QString restaurantName){ORVENNA_AS_APP_EXCEPTION({
    const QJsonObject body{{u"restaurant_name"_s, restaurantName.trimmed()}, {u"owner_name"_s, ownerName.trimmed()}};
    const FunctionReply reply = co_await m_client.invoke(u"create-restaurant"_s, body);
    if (reply.status != 200 && reply.status != 201)
        throw refusedSuccess(u"REGISTRATION_FAILED"_s, reply, u"Creazione ristorante non riuscita."_s);
})}

QCoro::Task<> AuthRepository::joinRestaurant(JoinRequest request){ORVENNA_AS_APP_EXCEPTION({
    QJsonObject body{{u"join_code"_s, request.joinCode.trimmed().toUpper()}};
    if (!request.invitationCode.trimmed().isEmpty())
        body.insert(u"invitation_code"_s, request.invitationCode.trimmed().toUpper());
    body.insert(u"device_name"_s, request.deviceName);
    body.insert(u"platform"_s, request.platform);
    if (request.email && !request.email->trimmed().isEmpty())
        body.insert(u"email"_s, normalisedEmail(*request.email));
    if (request.password && !request.password->isEmpty())
        body.insert(u"password"_s, *request.password);
    const FunctionReply reply = co_await m_client.invoke(u"join-restaurant"_s, body);
    if (reply.status != 200)
        throw refusedSuccess(u"JOIN_FAILED"_s, reply, u"Accesso al ristorante non riuscito."_s);
})}

QCoro::Task<> AuthRepository::handleSignInCallback(QUrl link)
{
    ORVENNA_AS_APP_EXCEPTION({ co_await m_client.completeSignInFromLink(link); })
}

} // namespace orvenna
