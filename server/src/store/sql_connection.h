#pragma once

#include "store/row_cursor.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace orvenna::server {

// One engine's connection. Statements are prepared once and kept for the next call
// with the same text.
class SqlConnection {
public:
    virtual ~SqlConnection() = default;
    // Runs the statement with "?" placeholders bound to `params`, handing each row it
    // yields to `visit`; `columns`, when given, receives the result's column names.
    // Returns how many rows a write changed. Throws SqlError.
    virtual int run(const QString &sql, const QVariantList &params, const RowVisitor &visit, QStringList *columns) = 0;
};

} // namespace orvenna::server
