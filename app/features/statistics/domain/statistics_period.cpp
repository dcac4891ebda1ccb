#include "features/statistics/domain/statistics_period.h"

#include <QLocale>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

int daysOf(StatisticsPeriod::Span span)
{
    return span == StatisticsPeriod::Span::day ? 1 : 7;
}

} // namespace

StatisticsPeriod StatisticsPeriod::of(Span span, QDate date)
{
    return {span, span == Span::day ? date : date.addDays(1 - date.dayOfWeek())};
}

QDateTime StatisticsPeriod::from() const
{
    return first.startOfDay();
}

QDateTime StatisticsPeriod::to() const
{
    return first.addDays(daysOf(span)).startOfDay();
}

QDate StatisticsPeriod::last() const
{
    return first.addDays(daysOf(span) - 1);
}

StatisticsPeriod StatisticsPeriod::previous() const
{
    return {span, first.addDays(-daysOf(span))};
}

StatisticsPeriod StatisticsPeriod::next() const
{
    return {span, first.addDays(daysOf(span))};
}

QString StatisticsPeriod::label() const
{
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    if (span == Span::day)
        return italian.toString(first, u"dddd d MMMM yyyy"_s);
    const QDate end = last();
    const QString start = first.year() != end.year() ? italian.toString(first, u"d MMMM yyyy"_s)
        : first.month() != end.month()               ? italian.toString(first, u"d MMMM"_s)
                                                     : QString::number(first.day());
    return start + u" – "_s + italian.toString(end, u"d MMMM yyyy"_s);
}

} // namespace orvenna
