#pragma once

#include "core/connection/server_choice.h"
#include "core/state/provider_container.h"

#include <functional>

namespace orvenna {

// The address the connect page opens with, and whether it checks it at once (one given
// on the command line) or waits for «Collega» (the server being changed).
struct OfferedServer {
    QUrl url;
    bool checkAtOnce = false;
};
extern const Provider<OfferedServer> offeredServerProvider;
// What the program does once the connect page's server answered and was stored: the
// desktop program opens on it. Nothing by default.
extern const Provider<std::function<void(const ServerChoice &)>> serverConnectedProvider;
// Reopens the program on the connect page, once the user is signed out: the settings'
// «Server» row. Null where the program cannot change server (a test's program).
extern const Provider<std::function<void()>> serverChangeProvider;

} // namespace orvenna
