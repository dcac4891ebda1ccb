#include "features/tables/domain/table_rules.h"

#include <algorithm>

namespace orvenna {

using namespace Qt::StringLiterals;

std::optional<int> positiveWholeNumber(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 1)
        return std::nullopt;
    return value;
}

QString tableNumberError(const QString &text)
{
    return positiveWholeNumber(text) ? QString() : u"Numero non valido"_s;
}

QString seatsError(const QString &text)
{
    return positiveWholeNumber(text) ? QString() : u"Capienza non valida"_s;
}

QString tableCountError(const QString &text)
{
    const std::optional<int> count = positiveWholeNumber(text);
    return count && *count <= maxTablesAtOnce ? QString() : u"Inserisci un numero tra 1 e 100"_s;
}

int nextTableNumber(const QList<RestaurantTable> &tables)
{
    int highest = 0;
    for (const RestaurantTable &table : tables)
        highest = std::max(highest, table.tableNumber);
    return highest + 1;
}

} // namespace orvenna
