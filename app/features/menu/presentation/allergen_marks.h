#pragma once

#include "features/menu/domain/menu_item.h"

#include <QList>
#include <QVariantList>

namespace orvenna {

// Allergens as the screens mark them: a list of maps with icon (a Material icon name),
// label ("Glutine") and name (the full name, "Cereali contenenti glutine").
QVariantList allergenMarks(const QList<Allergen> &allergens);

} // namespace orvenna
