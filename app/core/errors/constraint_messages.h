#pragma once

#include <QString>

#include <optional>

namespace orvenna {

// What a write refused by a constraint of the backend means on the table written,
// in the user's words; none leaves the general sentence.
struct ConstraintMessages {
    // A unique key already taken (SQLSTATE 23505).
    std::optional<QString> unique = std::nullopt;
    // A key that points nowhere, or a row others still point at (SQLSTATE 23503).
    std::optional<QString> foreignKey = std::nullopt;
};

} // namespace orvenna
