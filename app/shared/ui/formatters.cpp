#include "shared/ui/formatters.h"

#include <QLocale>

namespace orvenna {

namespace {

const QLocale &italian()
{
    static const QLocale locale(QLocale::Italian, QLocale::Italy);
    return locale;
}

} // namespace

QString formatCurrency(double amount)
{
    return italian().toString(amount, 'f', 2) + QStringLiteral("\u00A0€");
}

QString formatTime(const QDateTime &time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

QString formatDateTime(const QDateTime &time)
{
    return time.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

QString formatElapsed(std::chrono::milliseconds elapsed)
{
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(elapsed).count();
    if (minutes < 1)
        return QStringLiteral("meno di 1 min");
    if (minutes < 60)
        return QStringLiteral("%1 min").arg(minutes);
    const auto hours = std::chrono::duration_cast<std::chrono::hours>(elapsed).count();
    return QStringLiteral("%1h %2m").arg(hours).arg(minutes % 60);
}

} // namespace orvenna
