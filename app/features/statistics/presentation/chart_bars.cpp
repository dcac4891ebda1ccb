#include "features/statistics/presentation/chart_bars.h"

#include "shared/ui/property_update.h"

#include <algorithm>

namespace orvenna {

namespace {

// 1, 2, 5, 10, 20, 50…: the first that leaves room above `tallest` for its label, so
// the axis' ticks fall on round values.
int roundTop(int tallest)
{
    tallest += std::max(1, tallest / 10);
    for (int scale = 1;; scale *= 10) {
        for (int step : {1, 2, 5}) {
            if (step * scale >= tallest)
                return step * scale;
        }
    }
}

} // namespace

ChartBars::ChartBars(QObject *parent)
    : QObject(parent)
{
}

void ChartBars::setBars(const QStringList &labels, const QList<int> &values)
{
    updateProperty(this, m_labels, labels, &ChartBars::labelsChanged);
    updateProperty(this, m_values, values, &ChartBars::valuesChanged);
    const int tallest = values.isEmpty() ? 1 : std::max(1, *std::max_element(values.begin(), values.end()));
    updateProperty(this, m_top, roundTop(tallest), &ChartBars::topChanged);
}

} // namespace orvenna
