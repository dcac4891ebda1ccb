#include "core/errors/app_error_action.h"

namespace orvenna {

QString appErrorActionLabel(AppErrorAction action)
{
    switch (action) {
    case AppErrorAction::retry:
        return QStringLiteral("Riprova");
    case AppErrorAction::openOrders:
        return QStringLiteral("Vai agli ordini");
    case AppErrorAction::chooseTable:
        return QStringLiteral("Scegli tavolo");
    case AppErrorAction::openMenu:
        return QStringLiteral("Apri il menu");
    case AppErrorAction::manageStaff:
        return QStringLiteral("Gestisci dipendenti");
    case AppErrorAction::contactOwner:
        return QStringLiteral("Contatta il titolare");
    case AppErrorAction::signIn:
        return QStringLiteral("Accedi");
    }
    return {};
}

} // namespace orvenna
