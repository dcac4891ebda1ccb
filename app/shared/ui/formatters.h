#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>

namespace orvenna {

// Italian conventions whatever the machine's language. Times are shown as passed in.

// "1.234,50 €" (non-breaking space before the sign).
QString formatCurrency(double amount);
// "09:05"
QString formatTime(const QDateTime &time);
// "31/01/2025 18:05"
QString formatDateTime(const QDateTime &time);
// "meno di 1 min", "7 min", "1h 5m"
QString formatElapsed(std::chrono::milliseconds elapsed);

} // namespace orvenna
