#include "rest/json_text.h"

#include "rest/row_codec.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <cstring>

namespace orvenna::server {

namespace {

// Room for `bytes` more at the end of `out`, where they are to be written: one size
// check for a piece instead of one for each of its parts (a reply has thousands).
char *extend(QByteArray &out, qsizetype bytes)
{
    const qsizetype at = out.size();
    out.resize(at + bytes);
    return out.data() + at;
}

bool plain(unsigned char c)
{
    return c >= 0x20 && c != '"' && c != '\\';
}

} // namespace

void appendBytes(QByteArray &out, QByteArrayView bytes)
{
    if (!bytes.isEmpty())
        std::memcpy(extend(out, bytes.size()), bytes.data(), size_t(bytes.size()));
}

void appendJsonString(QByteArray &out, QByteArrayView utf8)
{
    static constexpr char hex[] = "0123456789abcdef";
    qsizetype first = 0; // the first byte to escape
    while (first < utf8.size() && plain(static_cast<unsigned char>(utf8[first])))
        ++first;
    if (first == utf8.size()) { // most text: copied whole
        char *to = extend(out, utf8.size() + 2);
        *to = '"';
        if (!utf8.isEmpty())
            std::memcpy(to + 1, utf8.data(), size_t(utf8.size()));
        to[utf8.size() + 1] = '"';
        return;
    }
    out.append('"');
    qsizetype copied = 0; // start of the run not yet copied
    for (qsizetype i = first; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (plain(c))
            continue;
        out.append(utf8.sliced(copied, i - copied));
        copied = i + 1;
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default: {
            const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xf]};
            out.append(escape, sizeof escape);
        }
        }
    }
    out.append(utf8.sliced(copied));
    out.append('"');
}

void appendJsonValue(QByteArray &out, const RowCursor &row, int index, const Column &column)
{
    if (row.isNull(index)) {
        appendBytes(out, "null");
        return;
    }
    switch (column.type) {
    case ColumnType::integer: {
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, row.integer(index));
        appendBytes(out, QByteArrayView(digits, written.ptr - digits));
        return;
    }
    case ColumnType::real: {
        const double value = row.real(index);
        out.append(std::isfinite(value) ? QByteArray::number(value, 'g', QLocale::FloatingPointShortest)
                                        : QByteArray("null"));
        return;
    }
    case ColumnType::boolean:
    case ColumnType::json:
        // Rare in reads, and their stored forms differ by engine: decoded the long way.
        out.append(jsonText(decodeValue(row.value(index), column)).toUtf8());
        return;
    default:
        appendJsonString(out, row.text(index));
    }
}

} // namespace orvenna::server
