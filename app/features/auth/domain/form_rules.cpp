#include "features/auth/domain/form_rules.h"

#include <QRegularExpression>

namespace orvenna::formRules {

using namespace Qt::StringLiterals;

QString email(const QString &value)
{
    static const QRegularExpression pattern(u"^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"_s);
    return pattern.match(value.trimmed()).hasMatch() ? QString() : u"Inserisci un'email valida"_s;
}

QString password(const QString &value)
{
    return value.size() >= 8 ? QString() : u"La password deve avere almeno 8 caratteri"_s;
}

QString name(const QString &value, const QString &message)
{
    return value.trimmed().size() >= 2 ? QString() : message;
}

QString restaurantCode(const QString &value)
{
    return value.trimmed().size() >= 4 ? QString() : u"Inserisci il codice ristorante"_s;
}

} // namespace orvenna::formRules
