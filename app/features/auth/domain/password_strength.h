#pragma once

#include <QString>

namespace orvenna {

// Advice shown while a password is typed: a score from 0 to 4 and its Italian label.
// It blocks nothing.
struct PasswordStrength {
    int score = 0;
    QString label;

    static PasswordStrength evaluate(const QString &password);
};

} // namespace orvenna
