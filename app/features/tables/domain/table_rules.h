#pragma once

#include "features/tables/domain/restaurant_table.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvenna {

// What the table dialogs accept before anything is sent. Each check gives the message
// shown under its field, or an empty text when the input passes.

// The typed text as a whole number of at least 1; none for anything else.
std::optional<int> positiveWholeNumber(const QString &text);
// "Numero tavolo": a whole number of at least 1.
QString tableNumberError(const QString &text);
// "Coperti" and "Coperti per tavolo": a whole number of at least 1.
QString seatsError(const QString &text);
// "Quanti tavoli": a whole number from 1 to maxTablesAtOnce.
QString tableCountError(const QString &text);

inline constexpr int maxTablesAtOnce = 100;

// Where a run of new tables starts: one past the highest number listed, inactive tables
// included, or 1 when there is none.
int nextTableNumber(const QList<RestaurantTable> &tables);

} // namespace orvenna
