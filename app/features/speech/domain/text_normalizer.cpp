#include "features/speech/domain/text_normalizer.h"

#include <QChar>
#include <QVarLengthArray>

#include <algorithm>
#include <numeric>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

constexpr char16_t kSeparator = 0;

// The accent table: lower-case accented letters and the ASCII letter they become.
char16_t foldAccent(char32_t c)
{
    switch (c) {
    case U'à':
    case U'á':
    case U'â':
    case U'ä':
        return u'a';
    case U'è':
    case U'é':
    case U'ê':
    case U'ë':
        return u'e';
    case U'ì':
    case U'í':
    case U'î':
    case U'ï':
        return u'i';
    case U'ò':
    case U'ó':
    case U'ô':
    case U'ö':
        return u'o';
    case U'ù':
    case U'ú':
    case U'û':
    case U'ü':
        return u'u';
    case U'ç':
        return u'c';
    case U'ñ':
        return u'n';
    default:
        return kSeparator;
    }
}

// The character a code point contributes once lower-cased and folded, or
// kSeparator. Lower-casing one code point at a time avoids a full copy of the text;
// the one code point whose full lower case is longer than one character is handled
// by the caller.
char16_t canonical(char32_t c)
{
    if (c < 0x80) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            return char16_t(c);
        if (c >= u'A' && c <= u'Z')
            return char16_t(c - u'A' + u'a');
        return kSeparator;
    }
    const char32_t lower = QChar::toLower(c);
    if (lower >= u'a' && lower <= u'z') // KELVIN SIGN lower-cases to a plain k
        return char16_t(lower);
    return foldAccent(lower);
}

} // namespace

QString normalizeItalian(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool pendingSpace = false;
    const auto put = [&](char16_t c) {
        if (c == kSeparator) {
            pendingSpace = !out.isEmpty();
            return;
        }
        if (pendingSpace)
            out.append(u' ');
        pendingSpace = false;
        out.append(QChar(c));
    };

    const QChar *units = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = units[i].unicode();
        if (units[i].isHighSurrogate() && i + 1 < size && units[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(units[i], units[i + 1]);
            ++i;
        }
        if (c == U'\u0130') {
            // "İ" lower-cases to "i" followed by a combining dot, which is no letter.
            put(u'i');
            put(kSeparator);
            continue;
        }
        put(canonical(c));
    }
    return out;
}

qsizetype levenshtein(QStringView a, QStringView b)
{
    if (a == b)
        return 0;
    if (a.isEmpty())
        return b.size();
    if (b.isEmpty())
        return a.size();

    const qsizetype width = b.size() + 1;
    // Both rows in one buffer that stays on the stack for dish-sized texts.
    QVarLengthArray<qsizetype, 128> cells(2 * width);
    qsizetype *previous = cells.data();
    qsizetype *current = previous + width;
    std::iota(previous, previous + width, qsizetype(0));

    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = i;
        const QChar ai = a[i - 1];
        for (qsizetype j = 1; j < width; ++j) {
            const qsizetype cost = ai == b[j - 1] ? 0 : 1;
            current[j] = std::min({current[j - 1] + 1, previous[j] + 1, previous[j - 1] + cost});
        }
        std::swap(previous, current);
    }
    return previous[width - 1];
}

double similarity(const QString &a, const QString &b)
{
    return detail::normalizedSimilarity(normalizeItalian(a), normalizeItalian(b));
}

namespace detail {

double normalizedSimilarity(QStringView a, QStringView b)
{
    if (a.isEmpty() || b.isEmpty())
        return 0.0;
    if (a == b)
        return 1.0;
    if (a.contains(b) || b.contains(a))
        return 0.92;
    const double longest = double(std::max(a.size(), b.size()));
    return std::max(0.0, 1.0 - double(levenshtein(a, b)) / longest);
}

} // namespace detail

} // namespace orvenna
