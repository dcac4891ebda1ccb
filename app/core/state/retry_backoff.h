#pragma once

#include <QRandomGenerator>

#include <algorithm>
#include <chrono>

namespace orvenna {

// The pauses between attempts at something that failed for a passing reason: doubling
// from `first` up to `longest`, each drawn between half and all of its step, so that
// many devices that lost the same server do not all come back in the same second.
class RetryBackoff {
public:
    constexpr RetryBackoff(std::chrono::milliseconds first, std::chrono::milliseconds longest)
        : m_first(first)
        , m_longest(longest)
    {
    }

    // The pause before the next attempt; each call counts one more failure.
    std::chrono::milliseconds next()
    {
        const qint64 step = std::min<qint64>(m_longest.count(), m_first.count() << std::min(m_failures, 20));
        ++m_failures;
        return std::chrono::milliseconds(step / 2 + QRandomGenerator::global()->bounded(step / 2 + 1));
    }
    // After a success the next failure starts from the first pause again.
    void reset() { m_failures = 0; }
    int failures() const { return m_failures; }

private:
    std::chrono::milliseconds m_first;
    std::chrono::milliseconds m_longest;
    int m_failures = 0;
};

} // namespace orvenna
