#include "functions/function_call.h"

#include "functions/function_failure.h"
#include "http/http_server.h"

#include <cmath>

namespace orvenna::server {

using namespace Qt::StringLiterals;

QString FunctionCall::text(const char *key, bool required) const
{
    const QJsonValue value = body.value(QLatin1StringView(key));
    if (value.isUndefined() || value.isNull()) {
        if (required)
            failValidation(u"Campo \"%1\" mancante."_s.arg(QLatin1StringView(key)));
        return {};
    }
    if (!value.isString())
        failValidation(u"Il campo \"%1\" deve essere un testo."_s.arg(QLatin1StringView(key)));
    const QString trimmed = value.toString().trimmed();
    if (required && trimmed.isEmpty())
        failValidation(u"Campo \"%1\" vuoto."_s.arg(QLatin1StringView(key)));
    return trimmed;
}

std::optional<QString> FunctionCall::optionalText(const char *key) const
{
    const QString value = text(key, false);
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

int FunctionCall::integer(const char *key, int min, int max, std::optional<int> fallback) const
{
    const QJsonValue value = body.value(QLatin1StringView(key));
    if ((value.isUndefined() || value.isNull()) && fallback)
        return *fallback;
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || std::trunc(number) != number || number < min || number > max)
        failValidation(u"Il campo \"%1\" deve essere un numero intero tra %2 e %3."_s.arg(QLatin1StringView(key))
                           .arg(min)
                           .arg(max));
    return int(number);
}

Membership FunctionCall::membership() const
{
    const QJsonValue restaurant = body.value(u"restaurant_id"_s);
    if (!restaurant.isString() || restaurant.toString().isEmpty())
        failValidation(u"Campo \"restaurant_id\" mancante."_s);
    for (const Membership &m : activeMemberships(rows.db(), caller.userId)) {
        if (m.restaurantId == restaurant.toString())
            return m;
    }
    failForbidden();
}

Membership FunctionCall::membershipWithRole(std::initializer_list<const char *> roles) const
{
    const Membership m = membership();
    if (m.role == u"owner")
        return m;
    for (const char *role : roles) {
        if (m.role == QLatin1StringView(role))
            return m;
    }
    failForbidden();
}

Membership FunctionCall::membershipWithPermission(const QString &permission) const
{
    const Membership m = membership();
    if (!m.hasPermission(permission))
        failForbidden();
    return m;
}

namespace {

[[noreturn]] void failBusy()
{
    throw FunctionFailure(429, u"RATE_LIMITED"_s, u"Troppe richieste: attendi un minuto e riprova."_s);
}

} // namespace

QCoro::Task<QByteArray> FunctionCall::passwordHashOf(QString password)
{
    try {
        co_return co_await context.passwords.hash(clientPlace(request.peer), std::move(password));
    } catch (const PasswordWork::Busy &) {
        failBusy();
    }
}

QCoro::Task<bool> FunctionCall::passwordMatches(QByteArray stored, QString password)
{
    try {
        co_return co_await context.passwords.verify(clientPlace(request.peer), std::move(stored), std::move(password));
    } catch (const PasswordWork::Busy &) {
        failBusy();
    }
}

} // namespace orvenna::server
