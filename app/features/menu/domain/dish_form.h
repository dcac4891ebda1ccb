#pragma once

#include <QString>

#include <optional>

namespace orvenna {

// How the menu editor reads and writes its numbers: prices with a decimal comma,
// whole minutes and sort orders.
namespace dish_form {

// "12,50" for 12.5.
QString priceText(double price);
// A comma is a decimal point; none for a text that is not a number or is below zero.
std::optional<double> price(const QString &text);
// None for an empty text or one that is not a whole number.
std::optional<int> wholeNumber(const QString &text);
// "Inserisci un nome" for a name that is blank once trimmed, else empty.
QString nameError(const QString &name);

} // namespace dish_form

} // namespace orvenna
