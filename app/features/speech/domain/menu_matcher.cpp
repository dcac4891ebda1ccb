#include "features/speech/domain/menu_matcher.h"

#include "features/speech/domain/text_normalizer.h"

#include <QStringView>
#include <QVarLengthArray>

#include <algorithm>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

constexpr double kAllNameWordsSaid = 0.86;
constexpr double kOnlyNameWordsSaid = 0.82;
constexpr double kAcceptance = 0.55;

using Tokens = QVarLengthArray<QStringView, 16>;

// Words that carry meaning: articles and prepositions ("al", "di", "e") are left
// out so they neither make nor break a match.
Tokens significantTokens(QStringView normalised)
{
    Tokens tokens;
    for (const QStringView token : normalised.tokenize(u' ')) {
        if (token.size() > 2)
            tokens.append(token);
    }
    return tokens;
}

double scoreOf(QStringView query, const Tokens &queryTokens, QStringView name)
{
    double score = detail::normalizedSimilarity(query, name);
    const Tokens nameTokens = significantTokens(name);

    // Every word of the dish said, in any order and even inside longer words.
    const bool allNameWordsSaid = !nameTokens.isEmpty()
        && std::all_of(
            nameTokens.cbegin(), nameTokens.cend(), [&](QStringView token) { return query.contains(token); });
    if (allNameWordsSaid)
        score = std::max(score, kAllNameWordsSaid);

    // Every word said belongs to the dish, although some of the dish may be missing.
    const bool onlyNameWordsSaid
        = !queryTokens.isEmpty() && std::all_of(queryTokens.cbegin(), queryTokens.cend(), [&](QStringView token) {
              return std::find(nameTokens.cbegin(), nameTokens.cend(), token) != nameTokens.cend();
          });
    if (onlyNameWordsSaid)
        score = std::max(score, kOnlyNameWordsSaid);
    return score;
}

} // namespace

std::optional<MenuMatch> matchMenuItem(const QString &query, const QList<MenuItem> &items)
{
    const QString normalisedQuery = normalizeItalian(query);
    if (normalisedQuery.isEmpty())
        return std::nullopt;
    const Tokens queryTokens = significantTokens(normalisedQuery);

    const MenuItem *best = nullptr;
    double bestScore = 0.0;
    for (const MenuItem &item : items) {
        if (!item.active)
            continue;
        const double score = scoreOf(normalisedQuery, queryTokens, normalizeItalian(item.name));
        // Strictly greater: on a tie the dish earlier in the catalog wins.
        if (best == nullptr || score > bestScore) {
            best = &item;
            bestScore = score;
        }
    }
    if (best == nullptr || bestScore < kAcceptance)
        return std::nullopt;
    return MenuMatch{.item = *best, .score = bestScore};
}

} // namespace orvenna
