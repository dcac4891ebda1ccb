#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace orvenna {

// The stretch of service the statistics are read over: one day, or one week from Monday
// to Sunday, from local midnight to local midnight.
struct StatisticsPeriod {
    enum class Span { day, week };

    Span span = Span::day;
    QDate first;

    // The day of `date`, or the week that holds it.
    static StatisticsPeriod of(Span span, QDate date);

    QDateTime from() const;
    // The midnight after the last day.
    QDateTime to() const;
    QDate last() const;
    StatisticsPeriod previous() const;
    StatisticsPeriod next() const;
    // "martedì 8 dicembre 2026"; "7 – 13 dicembre 2026", "30 novembre – 6 dicembre 2026",
    // "29 dicembre 2025 – 4 gennaio 2026".
    QString label() const;

    friend bool operator==(const StatisticsPeriod &, const StatisticsPeriod &) = default;
};

} // namespace orvenna
