#pragma once

#include <QString>

namespace orvenna {

// The checks of the sign-in and join forms; each gives the message shown under the
// field, or an empty text when the value passes.
namespace formRules {

QString email(const QString &value);
QString password(const QString &value);
QString name(const QString &value, const QString &message);
QString restaurantCode(const QString &value);

} // namespace formRules

} // namespace orvenna
