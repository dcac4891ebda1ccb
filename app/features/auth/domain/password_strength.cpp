#include "features/auth/domain/password_strength.h"

#include <QStringList>

#include <algorithm>

namespace orvenna {

namespace {

constexpr qsizetype kMinimumLength = 8;
constexpr qsizetype kLongLength = 12;

bool isAsciiLower(QChar c)
{
    return c >= u'a' && c <= u'z';
}
bool isAsciiUpper(QChar c)
{
    return c >= u'A' && c <= u'Z';
}
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

PasswordStrength PasswordStrength::evaluate(const QString &password)
{
    static const QStringList labels = {QStringLiteral("Troppo corta"), QStringLiteral("Debole"),
        QStringLiteral("Media"), QStringLiteral("Buona"), QStringLiteral("Forte")};
    int score = 0;
    if (password.size() >= kMinimumLength) {
        const auto any
            = [&password](auto predicate) { return std::any_of(password.cbegin(), password.cend(), predicate); };
        const bool mixedCase = any(isAsciiLower) && any(isAsciiUpper);
        score = 1;
        score += (password.size() >= kLongLength || mixedCase) ? 1 : 0;
        score += any(isAsciiDigit) ? 1 : 0;
        score += any([](QChar c) { return !isAsciiLower(c) && !isAsciiUpper(c) && !isAsciiDigit(c); }) ? 1 : 0;
    }
    return {score, labels.at(score)};
}

} // namespace orvenna
