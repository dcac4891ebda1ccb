#pragma once

#include <QJsonObject>
#include <QString>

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

} // namespace orvenna
