#pragma once

#include <QList>

#include <algorithm>

// The value below which `share` (0 to 1) of the measurements lie.
inline double percentile(QList<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values.at(std::min(values.size() - 1, qsizetype(share * double(values.size()))));
}
