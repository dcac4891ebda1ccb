#pragma once

#include "shared/ui/row_list_model.h"

#include <QVariant>

// What a page's list holds, read through its role names as a delegate would.

// `role` of the first row whose `keyRole` is `key`; invalid when no row has it.
inline QVariant roleOf(
    orvenna::RowListModel &model, const QByteArray &keyRole, const QVariant &key, const QByteArray &role)
{
    for (int row = 0; row < model.count(); ++row) {
        const QModelIndex index = model.index(row);
        if (model.data(index, model.roleNames().key(keyRole)) == key)
            return model.data(index, model.roleNames().key(role));
    }
    return {};
}

// `role` of every row, in order.
inline QVariantList columnOf(orvenna::RowListModel &model, const QByteArray &role)
{
    QVariantList values;
    for (int row = 0; row < model.count(); ++row)
        values.append(model.data(model.index(row), model.roleNames().key(role)));
    return values;
}
