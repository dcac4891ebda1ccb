#pragma once

#include <QString>
#include <QStringView>

namespace orvenna {

// The one form in which spoken and written Italian are compared: lower case,
// accents folded onto ASCII letters, anything other than a-z and 0-9 turned into
// a separator, separators collapsed to single spaces, none at either end.
// Normalising a normalised text changes nothing.
QString normalizeItalian(const QString &text);

// Edit distance over UTF-16 code units; insertion, deletion and substitution cost 1.
qsizetype levenshtein(QStringView a, QStringView b);

// Closeness of two texts in [0, 1], both normalised first: 1 when equal, 0.92 when
// one holds the other, otherwise one minus the edit distance over the longer length.
double similarity(const QString &a, const QString &b);

namespace detail {

// similarity() for texts already normalised, so the matcher does not redo that work
// for every dish.
double normalizedSimilarity(QStringView a, QStringView b);

} // namespace detail

} // namespace orvenna
