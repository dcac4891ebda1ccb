#include "features/orders/presentation/menu_picker_controller.h"

#include "features/menu/presentation/allergen_marks.h"
#include "features/orders/application/order_draft_controller.h"
#include "features/orders/application/orders_providers.h"
#include "shared/ui/app_context.h"
#include "shared/ui/formatters.h"
#include "shared/ui/property_update.h"

#include <algorithm>

namespace orvenna {

using namespace Qt::StringLiterals;

MenuPickerController::MenuPickerController(QObject *parent)
    : QObject(parent)
    , m_app(AppContext::current())
    , m_categories({
          {"categoryId", [](const MenuCategory &category) { return category.id; }},
          {"name", [](const MenuCategory &category) { return category.name; }},
      })
    , m_dishes({
          {"dishId", [](const MenuItem &dish) { return dish.id; }},
          {"name", [](const MenuItem &dish) { return dish.name; }},
          {"detail",
              [](const MenuItem &dish) {
                  return formatCurrency(dish.price) + (dish.available ? QString() : u" · non disponibile"_s);
              }},
          {"addable", [](const MenuItem &dish) { return dish.orderable(); }},
          {"allergens", [](const MenuItem &dish) { return allergenMarks(dish.allergens); }},
      })
    , m_catalogSource(m_app.state, menuCatalogProvider, [this] { showCatalog(); })
{
}

MenuPickerController::~MenuPickerController() = default;

void MenuPickerController::showCatalog()
{
    // A dish finished in the kitchen must leave this menu without a click here.
    if (m_catalogSource.restaurantId() != m_liveRestaurant) {
        m_liveRestaurant = m_catalogSource.restaurantId();
        m_liveMenu = m_liveRestaurant.isEmpty() ? nullptr
                                                : std::make_unique<LiveMenuRefresh>(m_app.state, m_liveRestaurant);
    }
    State state = State::NoSession;
    m_catalog = {};
    if (m_catalogSource.session()) {
        const auto catalog = m_catalogSource.value();
        state = catalog.error() ? State::Error : State::Loading;
        if (catalog.value() && !catalog.error()) {
            m_catalog = *catalog.value();
            state = m_catalog.items.isEmpty() ? State::Empty : State::Ready;
        }
    }
    m_categories.setRecords(m_catalog.activeCategories());
    showDishes();
    updateProperty(this, m_state, state, &MenuPickerController::stateChanged);
}

void MenuPickerController::showDishes()
{
    m_listed = m_catalog.browse(m_searchText, m_categoryId);
    m_dishes.setRecords(m_listed);
}

void MenuPickerController::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit filterChanged();
    showDishes();
}

void MenuPickerController::setCategoryId(const QString &categoryId)
{
    if (categoryId == m_categoryId)
        return;
    m_categoryId = categoryId;
    emit filterChanged();
    showDishes();
}

void MenuPickerController::add(const QString &dishId)
{
    const auto dish
        = std::find_if(m_listed.cbegin(), m_listed.cend(), [&](const MenuItem &d) { return d.id == dishId; });
    if (dish != m_listed.cend() && dish->orderable())
        m_app.state.read(orderDraftControllerProvider)->addItem(*dish);
}

void MenuPickerController::addFirst()
{
    if (!m_listed.isEmpty())
        add(m_listed.first().id);
}

} // namespace orvenna
