#pragma once

#include "features/menu/domain/menu_category.h"
#include "features/menu/domain/menu_item.h"

#include <QList>

#include <optional>

namespace orvenna {

// Every category and dish of one restaurant, archived and unavailable dishes included,
// in the order the backend returned them.
struct MenuCatalog {
    QList<MenuCategory> categories;
    QList<MenuItem> items;

    // Dishes whose name, description or an ingredient name contains the query
    // (case-insensitive substring); a blank query gives every dish.
    QList<MenuItem> search(const QString &query) const;
    std::optional<MenuCategory> categoryOf(const MenuItem &item) const;
};

} // namespace orvenna
