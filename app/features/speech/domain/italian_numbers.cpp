#include "features/speech/domain/italian_numbers.h"

#include "features/speech/domain/text_normalizer.h"

#include <QHash>

#include <array>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

constexpr std::array kUnits{
    ""_L1, "uno"_L1, "due"_L1, "tre"_L1, "quattro"_L1, "cinque"_L1, "sei"_L1, "sette"_L1, "otto"_L1, "nove"_L1};
constexpr std::array kTeens{"dieci"_L1, "undici"_L1, "dodici"_L1, "tredici"_L1, "quattordici"_L1, "quindici"_L1,
    "sedici"_L1, "diciassette"_L1, "diciotto"_L1, "diciannove"_L1};
constexpr std::array kTens{""_L1, ""_L1, "venti"_L1, "trenta"_L1, "quaranta"_L1, "cinquanta"_L1, "sessanta"_L1,
    "settanta"_L1, "ottanta"_L1, "novanta"_L1};

// 1 to 99. A ten loses its last vowel before «uno» and «otto» (ventuno, trentotto), and
// a final «tre» is stressed (ventitré).
QString belowHundred(int n)
{
    if (n < 10)
        return kUnits[n];
    if (n < 20)
        return kTeens[n - 10];
    const QString ten = kTens[n / 10];
    const int unit = n % 10;
    if (unit == 0)
        return ten;
    if (unit == 1 || unit == 8)
        return ten.chopped(1) + kUnits[unit];
    if (unit == 3)
        return ten + u"tré"_s;
    return ten + kUnits[unit];
}

// The forms of `n` (1 to 999), the full one first. After a hundred, «uno», «otto» and
// «ottanta…» are written both whole and elided: centouno and centuno.
QStringList formsOf(int n)
{
    const int hundreds = n / 100;
    const int rest = n % 100;
    if (hundreds == 0)
        return {belowHundred(rest)};
    const QString hundred = hundreds == 1 ? u"cento"_s : kUnits[hundreds] + u"cento"_s;
    if (rest == 0)
        return {hundred};
    const QString tail = rest == 3 ? u"tré"_s : belowHundred(rest);
    if (tail.startsWith(u"o") || rest == 1)
        return {hundred + tail, hundred.chopped(1) + tail};
    return {hundred + tail};
}

// Normalised form → value.
const QHash<QString, int> &values()
{
    static const QHash<QString, int> table = [] {
        QHash<QString, int> byWord;
        for (int n = 1; n <= kLargestNumberWord; ++n) {
            for (const QString &form : formsOf(n))
                byWord.insert(normalizeItalian(form), n);
        }
        return byWord;
    }();
    return table;
}

} // namespace

QStringList italianNumberWords()
{
    QStringList words;
    for (int n = 1; n <= kLargestNumberWord; ++n)
        words += formsOf(n);
    return words;
}

std::optional<int> italianNumberValue(QStringView word)
{
    const auto found = values().constFind(normalizeItalian(word.toString()));
    if (found == values().cend())
        return std::nullopt;
    return found.value();
}

} // namespace orvenna
