#pragma once

#include "features/menu/domain/menu_item.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvenna {

// The dish a spoken name was matched to, with its score in [0, 1].
struct MenuMatch {
    MenuItem item;
    double score = 0.0;
};

// Best active dish of `items` (catalog order) for a spoken name, or nothing when
// no dish scores at least 0.55. Unavailable dishes can still be matched: the
// waiter is told later that they cannot be ordered.
std::optional<MenuMatch> matchMenuItem(const QString &query, const QList<MenuItem> &items);

} // namespace orvenna
