#pragma once

#include <QByteArrayView>
#include <QVariant>

#include <functional>

namespace orvenna::server {

// The current row of a statement being stepped, read in place: text comes out as the
// engine's UTF-8 without a copy, valid until the statement moves on.
class RowCursor {
public:
    virtual ~RowCursor() = default;
    virtual int columnCount() const = 0;
    virtual bool isNull(int column) const = 0;
    virtual qint64 integer(int column) const = 0;
    virtual double real(int column) const = 0;
    virtual QByteArrayView text(int column) const = 0;
    virtual QVariant value(int column) const = 0;
};

using RowVisitor = std::function<void(const RowCursor &)>;

} // namespace orvenna::server
