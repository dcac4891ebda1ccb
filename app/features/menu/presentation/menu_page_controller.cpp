#include "features/menu/presentation/menu_page_controller.h"

#include "core/router/router.h"
#include "features/menu/application/menu_providers.h"
#include "features/menu/presentation/allergen_marks.h"
#include "features/orders/application/order_draft_controller.h"
#include "features/orders/application/orders_providers.h"
#include "shared/ui/app_context.h"
#include "shared/ui/formatters.h"
#include "shared/ui/message_bar.h"
#include "shared/ui/property_update.h"

#include <QStringList>

#include <algorithm>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

using DishStatus = MenuPageController::DishStatus;

constexpr int kAddedMessageDuration = 1000;

DishStatus statusOf(const MenuItem &dish)
{
    if (!dish.active)
        return DishStatus::Archived;
    return dish.available ? DishStatus::Available : DishStatus::Unavailable;
}

QString statusLabel(DishStatus status)
{
    switch (status) {
    case DishStatus::Available:
        return u"Disponibile"_s;
    case DishStatus::Unavailable:
        return u"Non disponibile"_s;
    case DishStatus::Archived:
        break;
    }
    return u"Disattivato"_s;
}

RowListModel::Row dishRow(const MenuCatalog &catalog, const MenuItem &dish)
{
    QStringList ingredients;
    for (const IngredientRef &ingredient : dish.ingredients)
        ingredients.append(ingredient.name);
    QStringList allergens;
    for (const Allergen &allergen : dish.allergens)
        allergens.append(allergen.name);
    const auto category = catalog.categoryOf(dish);
    const DishStatus status = statusOf(dish);
    return {dish.id, dish.name, category ? category->name : QString(), formatCurrency(dish.price), dish.description,
        ingredients.isEmpty() ? QString() : u"Ingredienti: "_s + ingredients.join(u", "_s), allergens, int(status),
        statusLabel(status), dish.orderable(),
        formatCurrency(dish.price) + (dish.available ? QString() : u" · non disponibile"_s),
        allergenMarks(dish.allergens)};
}

} // namespace

MenuPageController::MenuPageController(AppContext &app, QObject *parent)
    : PageController(app, parent)
    , m_categories({
          {"categoryId", [](const MenuCategory &category) { return category.id; }},
          {"name", [](const MenuCategory &category) { return category.name; }},
      })
    , m_dishes({"dishId", "name", "categoryName", "price", "description", "ingredients", "allergens", "status",
          "statusLabel", "canAdd", "detail", "allergenMarks"})
    , m_catalogSource(
          m_app.state, menuCatalogProvider, [this] { showCatalog(); }, {},
          [](const MenuCatalog &catalog) { return catalog.items.isEmpty(); })
{
    m_catalogSource.onRestaurantChanged([this] {
        const QString restaurant = m_catalogSource.restaurantId();
        m_liveMenu = restaurant.isEmpty() ? nullptr : std::make_unique<LiveMenuRefresh>(m_app.state, restaurant);
    });
    if (!m_catalogSource.restaurantId().isEmpty())
        m_liveMenu = std::make_unique<LiveMenuRefresh>(m_app.state, m_catalogSource.restaurantId());
    showCatalog();
}

MenuPageController::~MenuPageController() = default;

void MenuPageController::showCatalog()
{
    m_catalog = m_catalogSource.data().value_or(MenuCatalog());
    const auto &session = m_catalogSource.session();
    updateProperty(this, m_canManageMenu,
        session && session->member.canManageMenu() && entersKitchen(session->member.role),
        &MenuPageController::canManageMenuChanged);
    m_dishRows.clear();
    for (const MenuItem &dish : std::as_const(m_catalog.items))
        m_dishRows.insert(dish.id, dishRow(m_catalog, dish));
    m_categories.setRecords(m_catalog.activeCategories());
    showDishes();
    showFollowed(m_catalogSource);
}

void MenuPageController::showDishes()
{
    m_listed = m_catalog.browse(m_query, m_selectedCategory);
    QList<RowListModel::Row> rows;
    for (const MenuItem &dish : std::as_const(m_listed))
        rows.append(m_dishRows.value(dish.id));
    m_dishes.setRows(std::move(rows));
}

void MenuPageController::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();
    showDishes();
}

void MenuPageController::setSelectedCategory(const QString &categoryId)
{
    if (categoryId == m_selectedCategory)
        return;
    m_selectedCategory = categoryId;
    emit selectedCategoryChanged();
    showDishes();
}

void MenuPageController::retry()
{
    m_catalogSource.reload();
}

std::optional<MenuItem> MenuPageController::orderable(const QString &dishId) const
{
    const auto dish = std::find_if(
        m_listed.cbegin(), m_listed.cend(), [&dishId](const MenuItem &listed) { return listed.id == dishId; });
    return dish != m_listed.cend() && dish->orderable() ? std::optional(*dish) : std::nullopt;
}

void MenuPageController::addToOrder(const QString &dishId)
{
    if (const std::optional<MenuItem> dish = orderable(dishId)) {
        pick(dishId);
        m_app.messages.showMessage(dish->name + u" aggiunto all'ordine"_s, kAddedMessageDuration);
    }
}

void MenuPageController::pick(const QString &dishId)
{
    if (const std::optional<MenuItem> dish = orderable(dishId))
        m_app.state.read(orderDraftControllerProvider)->addItem(*dish);
}

void MenuPageController::pickFirst()
{
    if (!m_listed.isEmpty())
        pick(m_listed.first().id);
}

void MenuPageController::openMenuManagement()
{
    m_app.router.push(locationOf(Tab::kitchenMenu));
}

} // namespace orvenna
