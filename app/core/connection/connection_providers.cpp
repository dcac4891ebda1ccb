#include "core/connection/connection_providers.h"

namespace orvenna {

const Provider<OfferedServer> offeredServerProvider([](Ref) { return OfferedServer{}; });

const Provider<std::function<void(const ServerChoice &)>> serverConnectedProvider(
    [](Ref) { return std::function<void(const ServerChoice &)>([](const ServerChoice &) {}); });

const Provider<std::function<void()>> serverChangeProvider([](Ref) { return std::function<void()>(); });

} // namespace orvenna
