#include "features/kitchen/domain/order_allergens.h"

#include <QSet>

namespace orvenna {

QList<Allergen> orderAllergens(const Order &order)
{
    QList<Allergen> found;
    QSet<QString> names;
    for (const OrderItem &item : order.items) {
        for (const Allergen &allergen : item.allergens) {
            if (!names.contains(allergen.spokenName())) {
                names.insert(allergen.spokenName());
                found.append(allergen);
            }
        }
    }
    return found;
}

} // namespace orvenna
