#include "rest/json_text.h"

#include "rest/row_codec.h"

#include <QLocale>

#include <cmath>

namespace orvenna::server {

void appendJsonString(QByteArray &out, QByteArrayView utf8)
{
    static constexpr char hex[] = "0123456789abcdef";
    out.append('"');
    qsizetype plain = 0; // start of the run not yet copied
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(utf8.sliced(plain, i - plain));
        plain = i + 1;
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
    out.append(utf8.sliced(plain));
    out.append('"');
}

void appendJsonValue(QByteArray &out, const RowCursor &row, int index, const Column &column)
{
    if (row.isNull(index)) {
        out.append("null");
        return;
    }
    switch (column.type) {
    case ColumnType::integer:
        out.append(QByteArray::number(row.integer(index)));
        return;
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
