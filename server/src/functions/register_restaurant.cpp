#include "functions/account_errors.h"
#include "functions/function_failure.h"
#include "functions/functions.h"
#include "functions/memberships_setup.h"

#include "auth/auth_errors.h"
#include "auth/user_accounts.h"

namespace orvenna::server {

using namespace Qt::StringLiterals;

QCoro::Task<> prepareRegistration(FunctionCall &call)
{
    const QJsonValue password = call.body.value(u"password"_s);
    if (!password.isString())
        failValidation(u"Campo \"password\" mancante."_s);
    try {
        requireNewAccount(call.text("email"), password.toString());
    } catch (const AuthError &error) {
        failAccount(error, u"REGISTRATION_FAILED"_s);
    }
    call.password.hash = co_await call.passwordHashOf(password.toString());
}

// A new owner account with its restaurant. With e-mail confirmation on the account
// waits for its code, which the application asks for through /auth/v1/resend.
FunctionReply registerRestaurant(FunctionCall &call)
{
    const QString restaurantName = call.text("restaurant_name");
    const QString ownerName = call.text("owner_name");
    const QString email = normalizeEmail(call.text("email"));
    const std::optional<QString> phone = call.optionalText("phone");
    const bool confirmNow = !call.context.settings.emailConfirmation;

    QJsonObject metadata{{u"full_name"_s, ownerName}};
    if (phone)
        metadata.insert(u"phone"_s, *phone);
    QString userId;
    try {
        QList<RowChange> changes;
        userId = createUser(call.rows.db(), email, call.password.hash, confirmNow, metadata, &changes);
        call.rows.noteChanges(changes);
    } catch (const AuthError &error) {
        failAccount(error, u"REGISTRATION_FAILED"_s);
    }
    if (phone)
        call.rows.update(u"profiles"_s, userId, {{u"phone"_s, *phone}});
    const QJsonObject restaurant = createRestaurantWithOwner(call, userId, restaurantName);
    return {201,
        {{u"user_id"_s, userId}, {u"restaurant_id"_s, restaurant.value(u"id"_s)},
            {u"join_code"_s, restaurant.value(u"join_code"_s)}, {u"requires_email_verification"_s, !confirmNow}}};
}

} // namespace orvenna::server
