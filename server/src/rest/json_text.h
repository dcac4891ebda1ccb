#pragma once

#include "store/row_cursor.h"
#include "store/schema_catalog.h"

#include <QByteArray>

namespace orvenna::server {

// Appends the bytes as they are: with one size check, where QByteArray::append of a
// view goes through its general insert (a reply is built of thousands of pieces).
void appendBytes(QByteArray &out, QByteArrayView bytes);

// Appends the UTF-8 text as a JSON string, escaped as the JSON writer of Qt escapes it.
void appendJsonString(QByteArray &out, QByteArrayView utf8);

// Appends the stored value of `column` in the current row as the JSON the client
// receives: what decodeValue() gives, written without building a JSON tree.
void appendJsonValue(QByteArray &out, const RowCursor &row, int index, const Column &column);

} // namespace orvenna::server
