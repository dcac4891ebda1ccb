#include "features/menu/presentation/menu_page_controller.h"

#include "core/router/router.h"
#include "features/menu/application/menu_providers.h"
#include "features/orders/application/orders_providers.h"
#include "features/restaurant/application/restaurant_providers.h"
#include "shared/ui/app_context.h"
#include "shared/ui/formatters.h"
#include "shared/ui/message_bar.h"
#include "shared/ui/property_update.h"

#include <QStringList>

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
        statusLabel(status), dish.orderable()};
}

} // namespace

MenuPageController::MenuPageController(QObject *parent)
    : QObject(parent)
    , m_app(AppContext::current())
    , m_categories({
          {"categoryId", [](const MenuCategory &category) { return category.id; }},
          {"name", [](const MenuCategory &category) { return category.name; }},
      })
    , m_dishes({"dishId", "name", "categoryName", "price", "description", "ingredients", "allergens", "status",
          "statusLabel", "canAdd"})
    , m_catalogSource(m_app.state, menuCatalogProvider, [this] { showCatalog(); })
{
}

MenuPageController::~MenuPageController() = default;

void MenuPageController::showCatalog()
{
    State state = State::NoSession;
    m_catalog = {};
    if (m_catalogSource.session()) {
        const auto catalog = m_catalogSource.value();
        if (catalog.error())
            state = State::Error;
        else if (!catalog.value())
            state = State::Loading;
        else {
            m_catalog = *catalog.value();
            state = m_catalog.items.isEmpty() ? State::Empty : State::Ready;
        }
    }
    const auto &session = m_catalogSource.session();
    updateProperty(this, m_canManageMenu,
        session && session->member.canManageMenu() && entersKitchen(session->member.role),
        &MenuPageController::canManageMenuChanged);
    m_dishRows.clear();
    for (const MenuItem &dish : std::as_const(m_catalog.items))
        m_dishRows.insert(dish.id, dishRow(m_catalog, dish));
    m_categories.setRecords(m_catalog.activeCategories());
    showDishes();
    updateProperty(this, m_state, state, &MenuPageController::stateChanged);
}

void MenuPageController::showDishes()
{
    QList<RowListModel::Row> rows;
    for (const MenuItem &dish : m_catalog.browse(m_query, m_selectedCategory))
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

void MenuPageController::addToOrder(const QString &dishId)
{
    for (const MenuItem &dish : std::as_const(m_catalog.items)) {
        if (dish.id != dishId || !dish.orderable())
            continue;
        m_app.state.read(orderDraftControllerProvider)->addItem(dish);
        m_app.messages.showMessage(dish.name + u" aggiunto all'ordine"_s, kAddedMessageDuration);
        return;
    }
}

void MenuPageController::openMenuManagement()
{
    m_app.router.push(locationOf(Tab::kitchenMenu));
}

} // namespace orvenna
