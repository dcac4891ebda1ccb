#include "features/orders/domain/order_texts.h"

#include <QStringList>

namespace orvenna {

using namespace Qt::StringLiterals;

QString dishCountText(int count)
{
    return QString::number(count) + (count == 1 ? u" piatto"_s : u" piatti"_s);
}

QString dishesSummary(const Order &order)
{
    QStringList dishes;
    for (const OrderItem &item : order.items)
        dishes.append(QString::number(item.quantity) + u"× "_s + item.itemNameSnapshot);
    return dishes.join(u" · "_s);
}

} // namespace orvenna
