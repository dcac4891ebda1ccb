#include "data/sync/connectivity_monitor.h"

namespace orvenna {

bool hasConnection(const QList<ConnectionKind> &kinds)
{
    return std::any_of(kinds.begin(), kinds.end(), [](ConnectionKind kind) { return kind != ConnectionKind::none; });
}

} // namespace orvenna
