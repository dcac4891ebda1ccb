#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace orvenna {

// The largest number a spoken command names in words: tables and orders stay below it.
constexpr int kLargestNumberWord = 999;

// Every Italian number word from 1 to 999 as it is written («quattordici», «ventitré»,
// «centododici»), with the elided forms that are written as well («centotto» beside
// «centootto»): what a recogniser writes when it hears a number.
QStringList italianNumberWords();

// The value of one of those words, written or normalised (accents folded: «ventitre»);
// none for any other word.
std::optional<int> italianNumberValue(QStringView word);

} // namespace orvenna
