#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace orvenna {

// A change to an order line: "REMOVE", "ADD", "VARIANT" or "NOTE", with the
// ingredient or wording it concerns and how many of the line's units it affects.
struct OrderModification {
    QString type;
    QString value;
    double priceModifier = 0.0;
    int quantityAffected = 1;

    QJsonObject toJson() const;
    static OrderModification fromMap(const QJsonObject &map);
    // What people read: "Senza pepe", "Con patatine", or the bare value.
    QString label() const;

    friend bool operator==(const OrderModification &, const OrderModification &) = default;
};

// The labels of `modifications`, in order.
QStringList labelsOf(const QList<OrderModification> &modifications);

} // namespace orvenna
