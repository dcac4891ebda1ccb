#include "features/menu/domain/menu_catalog.h"

#include <algorithm>

namespace orvenna {

QList<MenuItem> MenuCatalog::search(const QString &rawQuery) const
{
    const QString query = rawQuery.trimmed().toLower();
    if (query.isEmpty())
        return items;
    const auto contains = [&query](const QString &text) { return text.toLower().contains(query); };
    QList<MenuItem> found;
    for (const MenuItem &item : items) {
        if (contains(item.name) || contains(item.description)
            || std::any_of(item.ingredients.cbegin(), item.ingredients.cend(),
                [&](const IngredientRef &ingredient) { return contains(ingredient.name); }))
            found.append(item);
    }
    return found;
}

std::optional<MenuCategory> MenuCatalog::categoryOf(const MenuItem &item) const
{
    for (const MenuCategory &category : categories) {
        if (category.id == item.categoryId)
            return category;
    }
    return std::nullopt;
}

QList<MenuItem> MenuCatalog::browse(const QString &query, const QString &categoryId) const
{
    QList<MenuItem> found = search(query);
    if (!categoryId.isEmpty())
        found.removeIf([&](const MenuItem &item) { return item.categoryId != categoryId; });
    return found;
}

QList<MenuCategory> MenuCatalog::activeCategories() const
{
    QList<MenuCategory> active = categories;
    active.removeIf([](const MenuCategory &category) { return !category.active; });
    return active;
}

} // namespace orvenna
