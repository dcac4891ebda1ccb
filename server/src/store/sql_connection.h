#pragma once

#include "store/row_cursor.h"

#include <QString>
#include <QVariantList>

namespace orvenna::server {

// One engine's connection. Statements are prepared once and kept for the next call
// with the same text.
class SqlConnection {
public:
    virtual ~SqlConnection() = default;
    // Runs the statement with "?" placeholders bound to `params`, handing each row it
    // yields to `visit`. Throws SqlError.
    virtual void run(const QString &sql, const QVariantList &params, const RowVisitor &visit) = 0;
};

} // namespace orvenna::server
