#pragma once

#include "features/menu/domain/menu_catalog.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvenna {

class SupabaseClient;

// What the dish editor saves; the restaurant and the dish being edited travel beside it.
struct MenuItemInput {
    QString categoryId;
    QString name;
    QString description;
    double price = 0.0; // euros
    bool available = true;
    std::optional<int> preparationTime; // minutes; none clears a stored value
    QStringList allergenCodes;
};

// Reads and writes the restaurant's categories and dishes. Each failure leaves as an
// AppException.
class MenuRepository {
public:
    explicit MenuRepository(SupabaseClient &client);

    QCoro::Task<MenuCatalog> fetchCatalog(QString restaurantId);
    QCoro::Task<QList<Allergen>> fetchAllergens();
    // Creates the dish when itemId is none, else rewrites it (archived dishes come back
    // active), then links exactly the allergens whose codes exist. The result carries the
    // dish's own columns only: its lists are empty until the catalog is read again.
    QCoro::Task<MenuItem> saveItem(QString restaurantId, std::optional<QString> itemId, MenuItemInput input);
    QCoro::Task<> archiveItem(QString itemId);
    QCoro::Task<> setAvailability(QString itemId, bool available);
    QCoro::Task<MenuCategory> createCategory(QString restaurantId, QString name, int sortOrder);
    QCoro::Task<> updateCategory(QString categoryId, QString name, int sortOrder);
    QCoro::Task<> deleteCategory(QString categoryId);

private:
    QCoro::Task<> relinkAllergens(QString itemId, QStringList codes);

    SupabaseClient &m_client;
};

} // namespace orvenna
