#include "features/speech/domain/order_intent_parser.h"

#include "features/speech/domain/menu_matcher.h"
#include "features/speech/domain/text_normalizer.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

const QString kNotRecognised = u"PIATTO_NON_RICONOSCIUTO"_s;

struct NumberWord {
    QLatin1StringView word;
    int value;
};

constexpr std::array kNumberWords{
    NumberWord{"un"_L1, 1},
    NumberWord{"uno"_L1, 1},
    NumberWord{"una"_L1, 1},
    NumberWord{"due"_L1, 2},
    NumberWord{"tre"_L1, 3},
    NumberWord{"quattro"_L1, 4},
    NumberWord{"cinque"_L1, 5},
    NumberWord{"sei"_L1, 6},
    NumberWord{"sette"_L1, 7},
    NumberWord{"otto"_L1, 8},
    NumberWord{"nove"_L1, 9},
    NumberWord{"dieci"_L1, 10},
    NumberWord{"undici"_L1, 11},
    NumberWord{"dodici"_L1, 12},
    NumberWord{"quindici"_L1, 15},
    NumberWord{"venti"_L1, 20},
};

// Words after which a dish name ends and its changes begin.
constexpr std::array kModifierWords{
    "senza"_L1,
    "con"_L1,
    "ben"_L1,
    "poco"_L1,
    "molto"_L1,
    "aggiunta"_L1,
    "extra"_L1,
    "cotto"_L1,
    "cotta"_L1,
    "crudo"_L1,
    "cruda"_L1,
};
// Two-word keywords, as their first and second word.
constexpr std::array kModifierPairs{
    std::array{"a"_L1, "parte"_L1},
    std::array{"in"_L1, "piu"_L1},
    std::array{"di"_L1, "cui"_L1},
};

bool startsModifiers(const QStringList &tokens, qsizetype at)
{
    const QString &token = tokens.at(at);
    if (std::find(kModifierWords.cbegin(), kModifierWords.cend(), token) != kModifierWords.cend())
        return true;
    if (at + 1 >= tokens.size())
        return false;
    const QString &next = tokens.at(at + 1);
    return std::any_of(kModifierPairs.cbegin(), kModifierPairs.cend(),
        [&](const auto &pair) { return token == pair[0] && next == pair[1]; });
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The raw transcript made safe for the splitting pattern: lone UTF-16 surrogates
// (which make the pattern engine refuse the whole text) become U+FFFD, and ASCII
// letters are lowered so that only they match case-insensitively (Unicode case
// folding would let "ſei" count as "sei").
QString prepareForSplitting(const QString &text)
{
    QString out = text;
    QChar *units = out.data();
    const qsizetype size = out.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = units[i].unicode();
        if (c >= u'A' && c <= u'Z') {
            units[i] = QChar(char16_t(c - u'A' + u'a'));
        } else if (QChar::isHighSurrogate(c)) {
            if (i + 1 < size && units[i + 1].isLowSurrogate())
                ++i;
            else
                units[i] = QChar::ReplacementCharacter;
        } else if (QChar::isLowSurrogate(c)) {
            units[i] = QChar::ReplacementCharacter;
        }
    }
    return out;
}

QList<OrderModification> collect(
    const QRegularExpression &pattern, const QString &text, const QString &type, int affected)
{
    QList<OrderModification> found;
    QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QString value = matches.next().captured(1).trimmed();
        if (!value.isEmpty())
            found.append({.type = type, .value = value, .priceModifier = 0.0, .quantityAffected = affected});
    }
    return found;
}

QList<OrderModification> modificationsIn(const QString &modifierPart, int affected)
{
    static const QRegularExpression removal(uR"(senza\s+(.+?)(?=\s+(?:e|con|ben|a parte|di cui)\b|$))"_s);
    static const QRegularExpression addition(
        uR"((?:con|in piu|aggiunta|extra)\s+(.+?)(?=\s+(?:e|senza|ben|a parte|di cui)\b|$))"_s);
    static const QRegularExpression wellDone(uR"(\bben\s+cott[ao]\b)"_s);
    static const QRegularExpression rare(uR"(\bal\s+sangue\b)"_s);
    static const QRegularExpression onTheSide(uR"(\ba\s+parte\b)"_s);

    QList<OrderModification> changes = collect(removal, modifierPart, u"REMOVE"_s, affected);
    changes.append(collect(addition, modifierPart, u"ADD"_s, affected));
    const auto add = [&](const QString &type, const QString &value) {
        changes.append({.type = type, .value = value, .priceModifier = 0.0, .quantityAffected = affected});
    };
    if (modifierPart.contains(wellDone))
        add(u"VARIANT"_s, u"ben cotta"_s);
    if (modifierPart.contains(rare))
        add(u"VARIANT"_s, u"al sangue"_s);
    if (modifierPart.contains(onTheSide))
        add(u"NOTE"_s, u"a parte"_s);
    return changes;
}

ParsedOrderLine lineFor(const QString &spokenName, int quantity, QList<OrderModification> modifications,
    const std::optional<MenuMatch> &match)
{
    ParsedOrderLine line;
    line.spokenName = spokenName;
    line.quantity = quantity;
    line.modifications = std::move(modifications);
    if (match) {
        line.menuItem = match->item;
        line.confidence = match->score;
    } else {
        line.errorCode = kNotRecognised;
    }
    return line;
}

// Sets the quantity of the corrected dish, or adds the dish when no line holds it yet.
void applyCorrection(const OrderCorrection &correction, QList<ParsedOrderLine> &lines)
{
    const auto sameDish = std::find_if(lines.begin(), lines.end(),
        [&](const ParsedOrderLine &line) { return line.menuItem && line.menuItem->id == correction.match.item.id; });
    if (sameDish != lines.end())
        *sameDish = sameDish->copyWith(correction.quantity);
    else
        lines.append(lineFor(correction.spokenName, correction.quantity, {}, correction.match));
}

} // namespace

ParsedOrderLine ParsedOrderLine::copyWith(int newQuantity) const
{
    ParsedOrderLine copy = *this;
    copy.quantity = newQuantity;
    return copy;
}

QStringList splitSegments(const QString &text)
{
    // A comma, or «e» before a number word or digit (only the start of the next word
    // is looked at). White space is the ECMAScript set spelled out, as recognisers
    // deliver it; the engine's own \s differs at the edges (U+0085, U+FEFF).
    static const QRegularExpression separator = [] {
        const QString space
            = uR"([\t\n\x{0B}\f\r \x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000}\x{FEFF}])"_s;
        return QRegularExpression(
            uR"(%1*,%1*|%1+e%1+(?=(?:un|uno|una|due|tre|quattro|cinque|sei|sette|otto|nove|dieci|[0-9])))"_s.arg(
                space));
    }();
    static const QRegularExpression tableWithArticle(uR"(\bal\s+tavolo\s+\S+\b)"_s);
    static const QRegularExpression table(uR"(\btavolo\s+\S+\b)"_s);

    QStringList segments;
    for (const QString &piece : prepareForSplitting(text).split(separator)) {
        QString segment = normalizeItalian(piece);
        segment.replace(tableWithArticle, u" "_s);
        segment.replace(table, u" "_s);
        segment = segment.trimmed();
        if (!segment.isEmpty())
            segments.append(segment);
    }
    return segments;
}

ParsedOrder parseOrderIntent(const QString &transcript, const QList<MenuItem> &menuItems)
{
    QList<ParsedOrderLine> lines;
    for (const QString &text : splitSegments(transcript)) {
        detail::Segment segment = detail::parseSegment(text);
        // A piece holding «anzi» is a correction, never an order line, so it is not
        // even looked up.
        if (segment.name.isEmpty() || segment.name.contains("anzi"_L1))
            continue;
        lines.append(lineFor(
            segment.name, segment.quantity, std::move(segment.modifications), matchMenuItem(segment.name, menuItems)));
    }
    if (const std::optional<OrderCorrection> correction = findOrderCorrection(transcript, menuItems))
        applyCorrection(*correction, lines);
    return ParsedOrder(std::move(lines));
}

std::optional<int> spokenNumber(QStringView token)
{
    if (!token.isEmpty() && token.size() <= 3 && std::all_of(token.cbegin(), token.cend(), isAsciiDigit)) {
        int value = 0;
        for (const QChar digit : token)
            value = value * 10 + (digit.unicode() - u'0');
        return value;
    }
    const auto word = std::find_if(
        kNumberWords.cbegin(), kNumberWords.cend(), [&](const NumberWord &number) { return token == number.word; });
    if (word == kNumberWords.cend())
        return std::nullopt;
    return word->value;
}

std::optional<OrderCorrection> findOrderCorrection(const QString &transcript, const QList<MenuItem> &menuItems)
{
    static const QRegularExpression afterAnzi(uR"(anzi[,\s]+(.+)$)"_s);
    const QRegularExpressionMatch anzi = afterAnzi.match(normalizeItalian(transcript));
    if (!anzi.hasMatch())
        return std::nullopt;
    const std::optional<detail::CorrectionMatch> correction = detail::findCorrection(anzi.captured(1));
    if (!correction)
        return std::nullopt;
    const std::optional<int> quantity = spokenNumber(correction->quantityToken);
    if (!quantity || *quantity <= 0)
        return std::nullopt;
    const QString dishName = correction->dishName.trimmed();
    const std::optional<MenuMatch> match = matchMenuItem(dishName, menuItems);
    if (!match)
        return std::nullopt;
    return OrderCorrection{.spokenName = dishName, .quantity = *quantity, .match = *match};
}

namespace detail {

Segment parseSegment(const QString &segment)
{
    static const QRegularExpression leadingArticle(uR"(^(al|alla|allo|il|la|lo|le|i|gli|un|uno|una)\s+)"_s);

    QString text = normalizeItalian(segment);
    text.replace(leadingArticle, QString());
    const QStringList tokens = text.trimmed().split(u' ', Qt::SkipEmptyParts);
    const qsizetype count = tokens.size();

    Segment parsed;
    qsizetype nameStart = 0;
    if (count > 0) {
        if (const std::optional<int> quantity = spokenNumber(tokens.first())) {
            parsed.quantity = *quantity;
            nameStart = 1;
        }
    }

    // «di cui una senza pepe»: the changes apply to only some of the units.
    int affected = parsed.quantity;
    for (qsizetype i = 0; i + 1 < count; ++i) {
        if (tokens[i] == "di"_L1 && tokens[i + 1] == "cui"_L1) {
            if (i + 2 < count) {
                if (const std::optional<int> some = spokenNumber(tokens[i + 2]))
                    affected = std::min(*some, parsed.quantity);
            }
            break;
        }
    }

    qsizetype modifierStart = count;
    for (qsizetype j = 0; j < count; ++j) {
        if (startsModifiers(tokens, j)) {
            modifierStart = j;
            break;
        }
    }

    parsed.name = tokens.mid(nameStart, std::max<qsizetype>(0, modifierStart - nameStart)).join(u' ').trimmed();
    const QString modifierPart = tokens.mid(modifierStart).join(u' ');
    if (!modifierPart.isEmpty())
        parsed.modifications = modificationsIn(modifierPart, affected);
    return parsed;
}

std::optional<CorrectionMatch> findCorrection(const QString &tail)
{
    static const QRegularExpression correction(
        uR"((?:le|la|lo|gli|i)?\s*([a-z\s]+?)\s+(?:diventa|diventano)\s+(\d{1,3}|[a-z]+))"_s);
    // A space before a verb that a quantity follows: every match ends on one.
    static const QRegularExpression verb(uR"(\s(?=(?:diventa|diventano)\s+[a-z0-9]))"_s);

    // Searched plainly, a long tail without a usable verb costs time quadratic in
    // its length: the pattern is retried from every position. The part of a match
    // before its verb holds no digit, so the first match starts where the run of
    // digit-free text holding a usable verb begins, provided the verb is not that
    // run's first character (the dish name needs at least one character); from
    // there the search succeeds at once.
    QRegularExpressionMatchIterator verbs = verb.globalMatch(tail);
    while (verbs.hasNext()) {
        const qsizetype at = verbs.next().capturedStart();
        qsizetype runStart = at;
        while (runStart > 0 && !isAsciiDigit(tail.at(runStart - 1)))
            --runStart;
        if (runStart == at)
            continue;
        const QRegularExpressionMatch found = correction.match(tail, runStart);
        if (!found.hasMatch())
            return std::nullopt;
        return CorrectionMatch{.dishName = found.captured(1), .quantityToken = found.captured(2)};
    }
    return std::nullopt;
}

} // namespace detail

} // namespace orvenna
