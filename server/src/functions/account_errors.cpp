#include "functions/account_errors.h"

#include "auth/auth_errors.h"
#include "functions/function_failure.h"

namespace orvenna::server {

using namespace Qt::StringLiterals;

void failAccount(const AuthError &error, const QString &failureCode)
{
    if (error.code() == u"user_already_exists")
        throw FunctionFailure(409, failureCode, u"Esiste già un account con questa email."_s);
    if (error.code() == u"weak_password")
        failValidation(u"La password deve avere almeno 8 caratteri."_s);
    if (error.code() == u"validation_failed")
        failValidation(u"Indirizzo email non valido."_s);
    throw FunctionFailure(error.status(), failureCode, u"Account non creato: riprova."_s);
}

} // namespace orvenna::server
