#include "features/kitchen/domain/course_firings.h"

#include <QStringList>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

QString firingSpeech(const Order &order, const QList<OrderItem> &fired)
{
    QList<Course> courses;
    QStringList dishes;
    for (const OrderItem &item : fired) {
        if (!courses.contains(item.course))
            courses.append(item.course);
        dishes.append(QString::number(item.quantity) + u' ' + item.itemNameSnapshot);
    }
    QStringList named;
    for (const Course course : std::as_const(courses))
        named.append(courseWithArticle(course));
    return u"Tavolo "_s + (order.tableNumber ? QString::number(*order.tableNumber) : u"sconosciuto"_s)
        + u", marciano "_s + named.join(u" e "_s) + u": "_s + dishes.join(u", "_s) + u'.';
}

} // namespace

QString CourseFirings::firedIn(const QList<Order> &orders)
{
    QStringList speeches;
    QSet<QString> held;
    for (const Order &order : orders) {
        QList<OrderItem> fired;
        for (const OrderItem &item : order.items) {
            if (item.held)
                held.insert(item.id);
            else if (m_held.contains(item.id))
                fired.append(item);
        }
        if (!fired.isEmpty())
            speeches.append(firingSpeech(order, fired));
    }
    m_held = held;
    return speeches.join(u' ');
}

} // namespace orvenna
