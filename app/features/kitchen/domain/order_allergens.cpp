#include "features/kitchen/domain/order_allergens.h"

#include <QSet>

#include <algorithm>

namespace orvenna {

QList<Allergen> orderAllergens(const Order &order)
{
    QList<Allergen> found;
    QSet<QString> names;
    for (const OrderItem &item : order.items) {
        // A dish's links come in no particular order: the card and the spoken warning
        // must not change from one read to the next.
        QList<Allergen> ofDish = item.allergens;
        std::sort(ofDish.begin(), ofDish.end(),
            [](const Allergen &a, const Allergen &b) { return a.spokenName() < b.spokenName(); });
        for (const Allergen &allergen : std::as_const(ofDish)) {
            if (!names.contains(allergen.spokenName())) {
                names.insert(allergen.spokenName());
                found.append(allergen);
            }
        }
    }
    return found;
}

} // namespace orvenna
