#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace orvenna {

// What an order waiting in this device's queue holds, as its stored payload says.
struct QueuedOrderContent {
    QString tableId;
    // Menu item id and quantity of each line, in order.
    QList<std::pair<QString, int>> dishes;

    // Never fails: what cannot be read stays empty, so a damaged row can still be
    // shown, and deleted.
    static QueuedOrderContent fromPayload(const QString &payloadText);

    // "2× Carbonara · 1× Tiramisù"; a dish `nameOf` no longer knows is named as gone.
    QString dishesLabel(const std::function<std::optional<QString>(const QString &)> &nameOf) const;
};

} // namespace orvenna
