#include "features/menu/domain/dish_form.h"

#include <cmath>

namespace orvenna::dish_form {

using namespace Qt::StringLiterals;

QString priceText(double price)
{
    return QString::number(price, 'f', 2).replace(u'.', u',');
}

std::optional<double> price(const QString &text)
{
    bool ok = false;
    const double value = QString(text).replace(u',', u'.').trimmed().toDouble(&ok);
    return ok && std::isfinite(value) && value >= 0 ? std::optional<double>(value) : std::nullopt;
}

std::optional<int> wholeNumber(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString nameError(const QString &name)
{
    return name.trimmed().isEmpty() ? u"Inserisci un nome"_s : QString();
}

} // namespace orvenna::dish_form
