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
    // What a waiter browsing the menu sees: the dishes `search` finds, narrowed to one
    // category unless `categoryId` is empty.
    QList<MenuItem> browse(const QString &query, const QString &categoryId) const;
    // The categories a waiter may filter by, in catalog order.
    QList<MenuCategory> activeCategories() const;
};

} // namespace orvenna
