#pragma once

#include "features/menu/domain/menu_catalog.h"
#include "features/restaurant/application/page_follower.h"
#include "shared/ui/page_controller.h"
#include "shared/ui/row_list_model.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace orvenna {

// The kitchen's menu: categories and dishes with their dialogs, availability and
// archiving, for whoever may write the menu; everybody else reads the same lists.
class MenuManagementPageController : public PageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool canWrite READ canWrite NOTIFY canWriteChanged)
    // Roles categoryId, name and sortOrder: every category, in catalog order.
    Q_PROPERTY(RowListModel *categories READ categories CONSTANT)
    // Roles dishId, name, detail, allergens and on (available and not archived).
    Q_PROPERTY(RowListModel *dishes READ dishes CONSTANT)
    // Roles code and name: every allergen there is.
    Q_PROPERTY(RowListModel *allergens READ allergens CONSTANT)

public:
    // The program's context unless a test hands in its own.
    explicit MenuManagementPageController(AppContext &app = AppContext::current(), QObject *parent = nullptr);
    ~MenuManagementPageController() override;

    bool canWrite() const { return m_canWrite; }
    RowListModel *categories() { return &m_categories; }
    RowListModel *dishes() { return &m_dishes; }
    RowListModel *allergens() { return &m_allergens; }

    Q_INVOKABLE void retry();

    // The dish dialog's fields (empty `dishId`: a new dish): title, name, description,
    // price, categoryId, preparationTime, available and allergenCodes. Empty when the
    // dialog may not open: without categories it says "Crea prima una categoria." instead.
    Q_INVOKABLE QVariantMap dishForm(const QString &dishId);
    // Per field ("name", "price") the message of a failed check; empty when all pass.
    Q_INVOKABLE QVariantMap dishErrors(const QString &name, const QString &price) const;
    Q_INVOKABLE void saveDish(const QString &dishId, const QString &name, const QString &description,
        const QString &price, const QString &categoryId, const QString &preparationTime, bool available,
        const QStringList &allergenCodes);
    Q_INVOKABLE QString nameError(const QString &name) const;
    // The category dialog's fields (empty `categoryId`: a new category): title, name, sortOrder.
    Q_INVOKABLE QVariantMap categoryForm(const QString &categoryId) const;
    Q_INVOKABLE void saveCategory(const QString &categoryId, const QString &name, const QString &sortOrder);
    Q_INVOKABLE void deleteCategory(const QString &categoryId);
    Q_INVOKABLE void setAvailability(const QString &dishId, bool available);
    Q_INVOKABLE void archive(const QString &dishId);

signals:
    void canWriteChanged();

private:
    void showCatalog();

    bool m_canWrite = false;
    MenuCatalog m_catalog;
    RecordListModel<MenuCategory> m_categories;
    RecordListModel<MenuItem> m_dishes;
    RecordListModel<Allergen> m_allergens;
    PageFollower<FamilyProvider<AsyncValue<MenuCatalog>>> m_catalogSource;
};

} // namespace orvenna
