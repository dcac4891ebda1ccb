#include "features/orders/domain/departure_wait.h"

namespace orvenna {

WaitLevel waitLevelOf(std::chrono::milliseconds elapsed, int warningMinutes, int dangerMinutes)
{
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(elapsed).count();
    if (minutes >= dangerMinutes)
        return WaitLevel::late;
    return minutes >= warningMinutes ? WaitLevel::warning : WaitLevel::onTime;
}

} // namespace orvenna
