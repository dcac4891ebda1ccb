#pragma once

#include "features/menu/application/live_menu_refresh.h"
#include "features/menu/domain/menu_catalog.h"
#include "features/restaurant/application/page_follower.h"
#include "shared/ui/page_controller.h"
#include "shared/ui/row_list_model.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace orvenna {

// The dining room's menu, as its own page and as the order entry's picker: the dishes
// of the restaurant narrowed by a search text and a category, each ready to be added
// to the order being composed. The narrowing runs here on every keystroke and the dish
// list changes in place, so a long menu keeps its cards and its scroll while the waiter
// types; a dish finished in the kitchen leaves it without a click here.
class MenuPageController : public PageController {
    Q_OBJECT
    QML_ELEMENT
    // The search field's text; blanks show every dish.
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // The category whose chip is selected; empty for "Tutti".
    Q_PROPERTY(QString selectedCategory READ selectedCategory WRITE setSelectedCategory NOTIFY selectedCategoryChanged)
    // Roles categoryId and name: the active categories, in catalog order.
    Q_PROPERTY(RowListModel *categories READ categories CONSTANT)
    // Roles dishId, name, categoryName, price, description, ingredients, allergens,
    // status, statusLabel, canAdd, and for the picker's rows detail ("12,50 € · non
    // disponibile") and allergenMarks (as `allergenMarks` gives them): the dishes left
    // after the search and the category.
    Q_PROPERTY(RowListModel *dishes READ dishes CONSTANT)
    // The member may change the menu where dishes are made, the kitchen's menu.
    Q_PROPERTY(bool canManageMenu READ canManageMenu NOTIFY canManageMenuChanged)

public:
    // Archived dishes are still listed, so the waiter sees why they cannot be added.
    enum class DishStatus { Available, Unavailable, Archived };
    Q_ENUM(DishStatus)

    // The program's context unless a test hands in its own.
    explicit MenuPageController(AppContext &app = AppContext::current(), QObject *parent = nullptr);
    ~MenuPageController() override;

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    QString selectedCategory() const { return m_selectedCategory; }
    void setSelectedCategory(const QString &categoryId);
    RowListModel *categories() { return &m_categories; }
    RowListModel *dishes() { return &m_dishes; }
    bool canManageMenu() const { return m_canManageMenu; }

    Q_INVOKABLE void retry();
    // One portion of the dish into the order draft, confirmed for a second in the bar.
    // A dish that cannot be ordered now is left out.
    Q_INVOKABLE void addToOrder(const QString &dishId);
    // The picker's press: the same, without the confirmation (the draft beside it shows it).
    Q_INVOKABLE void pick(const QString &dishId);
    // Picks the first listed dish, for the keyboard: search, then Enter.
    Q_INVOKABLE void pickFirst();
    // Opens the kitchen's menu, where dishes are added.
    Q_INVOKABLE void openMenuManagement();

signals:
    void queryChanged();
    void selectedCategoryChanged();
    void canManageMenuChanged();

private:
    void showCatalog();
    void showDishes();
    // The dish when it can be ordered now and is listed.
    std::optional<MenuItem> orderable(const QString &dishId) const;

    QString m_query;
    QString m_selectedCategory;
    bool m_canManageMenu = false;
    MenuCatalog m_catalog;
    // Each dish's row, made once per catalog rather than once per keystroke.
    QHash<QString, RowListModel::Row> m_dishRows;
    RecordListModel<MenuCategory> m_categories;
    QList<MenuItem> m_listed;
    RowListModel m_dishes;
    std::unique_ptr<LiveMenuRefresh> m_liveMenu;
    PageFollower<FamilyProvider<AsyncValue<MenuCatalog>>> m_catalogSource;
};

} // namespace orvenna
