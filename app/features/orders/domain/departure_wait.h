#pragma once

#include <chrono>

namespace orvenna {

// How long a departure has waited at the pass against the restaurant's thresholds.
enum class WaitLevel { onTime, warning, late };

// In whole minutes, truncated. The red threshold is tested first, so thresholds saved
// with red at or below orange go straight from on time to late.
WaitLevel waitLevelOf(std::chrono::milliseconds elapsed, int warningMinutes, int dangerMinutes);

} // namespace orvenna
