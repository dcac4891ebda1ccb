#pragma once

#include "features/menu/application/menu_providers.h"
#include "features/menu/domain/menu_catalog.h"
#include "features/restaurant/application/restaurant_follower.h"
#include "shared/ui/row_list_model.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace orvenna {

class AppContext;

// The dining room's menu: the dishes of the restaurant narrowed by a search text and a
// category, each ready to be added to the order being composed. The narrowing runs
// here on every keystroke and the dish list changes in place, so a long menu keeps its
// cards and its scroll while the waiter types.
class MenuPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // What the page shows.
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    // The search field's text; blanks show every dish.
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // The category whose chip is selected; empty for "Tutti".
    Q_PROPERTY(QString selectedCategory READ selectedCategory WRITE setSelectedCategory NOTIFY selectedCategoryChanged)
    // Roles categoryId and name: the active categories, in catalog order.
    Q_PROPERTY(RowListModel *categories READ categories CONSTANT)
    // Roles dishId, name, categoryName, price, description, ingredients, allergens,
    // status, statusLabel and canAdd: the dishes left after the search and the category.
    Q_PROPERTY(RowListModel *dishes READ dishes CONSTANT)
    // The member may change the menu where dishes are made, the kitchen's menu.
    Q_PROPERTY(bool canManageMenu READ canManageMenu NOTIFY canManageMenuChanged)

public:
    enum class State { NoSession, Loading, Error, Empty, Ready };
    Q_ENUM(State)
    // Archived dishes are still listed, so the waiter sees why they cannot be added.
    enum class DishStatus { Available, Unavailable, Archived };
    Q_ENUM(DishStatus)

    explicit MenuPageController(QObject *parent = nullptr);
    ~MenuPageController() override;

    State state() const { return m_state; }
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
    // Opens the kitchen's menu, where dishes are added.
    Q_INVOKABLE void openMenuManagement();

signals:
    void stateChanged();
    void queryChanged();
    void selectedCategoryChanged();
    void canManageMenuChanged();

private:
    void showCatalog();
    void showDishes();

    AppContext &m_app;
    State m_state = State::Loading;
    QString m_query;
    QString m_selectedCategory;
    bool m_canManageMenu = false;
    MenuCatalog m_catalog;
    // Each dish's row, made once per catalog rather than once per keystroke.
    QHash<QString, RowListModel::Row> m_dishRows;
    RecordListModel<MenuCategory> m_categories;
    RowListModel m_dishes;
    RestaurantFollower<decltype(menuCatalogProvider)> m_catalogSource;
};

} // namespace orvenna
