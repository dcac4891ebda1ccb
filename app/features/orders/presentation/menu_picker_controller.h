#pragma once

#include "features/menu/application/live_menu_refresh.h"
#include "features/menu/application/menu_providers.h"
#include "features/menu/domain/menu_catalog.h"
#include "features/restaurant/application/restaurant_follower.h"
#include "shared/ui/row_list_model.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace orvenna {

class AppContext;

// The order entry's menu: the restaurant's dishes found by a search text and narrowed
// to a category, each added to the draft with one press when it can be ordered.
class MenuPickerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY filterChanged)
    // Empty for every category.
    Q_PROPERTY(QString categoryId READ categoryId WRITE setCategoryId NOTIFY filterChanged)
    // Roles categoryId and name: the active categories, in catalog order.
    Q_PROPERTY(RowListModel *categories READ categories CONSTANT)
    // Roles dishId, name, detail, addable and allergens (as `allergenMarks` gives them).
    Q_PROPERTY(RowListModel *dishes READ dishes CONSTANT)

public:
    // Empty: the restaurant has no dish at all.
    enum class State { NoSession, Loading, Error, Empty, Ready };
    Q_ENUM(State)

    explicit MenuPickerController(QObject *parent = nullptr);
    ~MenuPickerController() override;

    State state() const { return m_state; }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    QString categoryId() const { return m_categoryId; }
    void setCategoryId(const QString &categoryId);
    RowListModel *categories() { return &m_categories; }
    RowListModel *dishes() { return &m_dishes; }

    // Adds one portion of the dish to the draft, when it can be ordered.
    Q_INVOKABLE void add(const QString &dishId);
    // Adds the first listed dish, for the keyboard: search, then Enter.
    Q_INVOKABLE void addFirst();

signals:
    void stateChanged();
    void filterChanged();

private:
    void showCatalog();
    void showDishes();

    AppContext &m_app;
    State m_state = State::Loading;
    QString m_searchText;
    QString m_categoryId;
    MenuCatalog m_catalog;
    QList<MenuItem> m_listed;
    RecordListModel<MenuCategory> m_categories;
    RecordListModel<MenuItem> m_dishes;
    std::unique_ptr<LiveMenuRefresh> m_liveMenu;
    QString m_liveRestaurant;
    RestaurantFollower<decltype(menuCatalogProvider)> m_catalogSource;
};

} // namespace orvenna
