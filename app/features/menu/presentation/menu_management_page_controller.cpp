#include "features/menu/presentation/menu_management_page_controller.h"

#include "features/menu/application/menu_actions.h"
#include "features/menu/application/menu_providers.h"
#include "features/menu/domain/dish_form.h"
#include "shared/ui/app_context.h"
#include "shared/ui/formatters.h"
#include "shared/ui/message_bar.h"
#include "shared/ui/property_update.h"

#include <algorithm>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

QString allergenNames(const MenuItem &dish)
{
    QStringList names;
    for (const Allergen &allergen : dish.allergens)
        names.append(allergen.name);
    return names.isEmpty() ? QString() : u"Allergeni: "_s + names.join(u", "_s);
}

} // namespace

MenuManagementPageController::MenuManagementPageController(AppContext &app, QObject *parent)
    : PageController(app, parent)
    , m_categories({
          {"categoryId", [](const MenuCategory &category) { return category.id; }},
          {"name", [](const MenuCategory &category) { return category.name; }},
          {"sortOrder", [](const MenuCategory &category) { return category.sortOrder; }},
      })
    , m_dishes({
          {"dishId", [](const MenuItem &dish) { return dish.id; }},
          {"name", [](const MenuItem &dish) { return dish.name; }},
          {"detail",
              [this](const MenuItem &dish) {
                  const auto category = m_catalog.categoryOf(dish);
                  return (category ? category->name : u"Senza categoria"_s) + u" · "_s + formatCurrency(dish.price);
              }},
          {"allergens", [](const MenuItem &dish) { return allergenNames(dish); }},
          {"on", [](const MenuItem &dish) { return dish.available && dish.active; }},
      })
    , m_allergens({
          {"code", [](const Allergen &allergen) { return allergen.code; }},
          {"name", [](const Allergen &allergen) { return allergen.name; }},
      })
    // An empty menu is this page's to fill: it shows its sections, not an empty state.
    , m_catalogSource(
          m_app.state, menuCatalogProvider, [this] { showCatalog(); }, {}, [](const MenuCatalog &) { return false; })
{
    m_allergens.follow(m_app.state, allergensProvider, {},
        [](const AsyncValue<QList<Allergen>> &allergens) { return allergens.value().value_or(QList<Allergen>()); });
    showCatalog();
}

MenuManagementPageController::~MenuManagementPageController() = default;

void MenuManagementPageController::showCatalog()
{
    const auto &session = m_catalogSource.session();
    updateProperty(
        this, m_canWrite, session && session->member.canManageMenu(), &MenuManagementPageController::canWriteChanged);
    m_catalog = m_catalogSource.data().value_or(MenuCatalog());
    m_categories.setRecords(m_catalog.categories);
    m_dishes.setRecords(m_catalog.items);
    showFollowed(m_catalogSource);
}

void MenuManagementPageController::retry()
{
    m_catalogSource.reload();
}

QVariantMap MenuManagementPageController::dishForm(const QString &dishId)
{
    if (m_catalog.categories.isEmpty()) {
        m_app.messages.showMessage(u"Crea prima una categoria."_s);
        return {};
    }
    const auto dish = std::find_if(
        m_catalog.items.cbegin(), m_catalog.items.cend(), [&](const MenuItem &item) { return item.id == dishId; });
    if (dish == m_catalog.items.cend()) {
        return {{u"title"_s, u"Nuovo piatto"_s}, {u"name"_s, QString()}, {u"description"_s, QString()},
            {u"price"_s, QString()}, {u"categoryId"_s, m_catalog.categories.first().id},
            {u"preparationTime"_s, QString()}, {u"available"_s, true}, {u"allergenCodes"_s, QStringList()}};
    }
    QStringList codes;
    for (const Allergen &allergen : dish->allergens)
        codes.append(allergen.code);
    return {{u"title"_s, u"Modifica piatto"_s}, {u"name"_s, dish->name}, {u"description"_s, dish->description},
        {u"price"_s, dish_form::priceText(dish->price)}, {u"categoryId"_s, dish->categoryId},
        {u"preparationTime"_s, dish->preparationTime ? QString::number(*dish->preparationTime) : QString()},
        {u"available"_s, dish->available}, {u"allergenCodes"_s, codes}};
}

QVariantMap MenuManagementPageController::dishErrors(const QString &name, const QString &price) const
{
    QVariantMap errors;
    if (const QString error = dish_form::nameError(name); !error.isEmpty())
        errors.insert(u"name"_s, error);
    if (!dish_form::price(price))
        errors.insert(u"price"_s, u"Prezzo non valido"_s);
    return errors;
}

void MenuManagementPageController::saveDish(const QString &dishId, const QString &name, const QString &description,
    const QString &price, const QString &categoryId, const QString &preparationTime, bool available,
    const QStringList &allergenCodes)
{
    const std::optional<double> euros = dish_form::price(price);
    if (!m_canWrite || !dishErrors(name, price).isEmpty() || !euros)
        return;
    const MenuItemInput input{
        categoryId, name, description, *euros, available, dish_form::wholeNumber(preparationTime), allergenCodes};
    run(MenuActions::saveDish(
        m_app.state, m_catalogSource.restaurantId(), dishId.isEmpty() ? std::nullopt : std::optional(dishId), input));
}

QString MenuManagementPageController::nameError(const QString &name) const
{
    return dish_form::nameError(name);
}

QVariantMap MenuManagementPageController::categoryForm(const QString &categoryId) const
{
    const auto category = std::find_if(m_catalog.categories.cbegin(), m_catalog.categories.cend(),
        [&](const MenuCategory &c) { return c.id == categoryId; });
    if (category == m_catalog.categories.cend())
        return {{u"title"_s, u"Nuova categoria"_s}, {u"name"_s, QString()}, {u"sortOrder"_s, u"0"_s}};
    return {{u"title"_s, u"Modifica categoria"_s}, {u"name"_s, category->name},
        {u"sortOrder"_s, QString::number(category->sortOrder)}};
}

void MenuManagementPageController::saveCategory(
    const QString &categoryId, const QString &name, const QString &sortOrder)
{
    if (!m_canWrite || !dish_form::nameError(name).isEmpty())
        return;
    const QString restaurant = m_catalogSource.restaurantId();
    if (categoryId.isEmpty()) {
        run(MenuActions::createCategory(m_app.state, restaurant, name, dish_form::wholeNumber(sortOrder).value_or(0)));
        return;
    }
    const auto category = std::find_if(m_catalog.categories.cbegin(), m_catalog.categories.cend(),
        [&](const MenuCategory &c) { return c.id == categoryId; });
    const int oldOrder = category == m_catalog.categories.cend() ? 0 : category->sortOrder;
    run(MenuActions::updateCategory(
        m_app.state, restaurant, categoryId, name, dish_form::wholeNumber(sortOrder).value_or(oldOrder)));
}

void MenuManagementPageController::deleteCategory(const QString &categoryId)
{
    if (m_canWrite)
        run(MenuActions::deleteCategory(m_app.state, m_catalogSource.restaurantId(), categoryId));
}

void MenuManagementPageController::setAvailability(const QString &dishId, bool available)
{
    if (m_canWrite)
        run(MenuActions::setAvailability(m_app.state, m_catalogSource.restaurantId(), dishId, available));
}

void MenuManagementPageController::archive(const QString &dishId)
{
    if (m_canWrite)
        run(MenuActions::archive(m_app.state, m_catalogSource.restaurantId(), dishId));
}

} // namespace orvenna
