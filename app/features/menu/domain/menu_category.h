#pragma once

#include <QJsonObject>
#include <QString>

namespace orvenna {

// One row of "categories".
struct MenuCategory {
    QString id;
    QString name;
    int sortOrder = 0;
    bool active = true;

    static MenuCategory fromMap(const QJsonObject &row);
};

} // namespace orvenna
