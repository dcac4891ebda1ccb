#pragma once

#include "core/router/router.h"
#include "core/state/provider_container.h"

namespace orvenna {

class MessageBar;

// What the pages' C++ elements reach: the reactive state, the router and the message
// bar of the running program. One per program (tests make their own).
class AppContext {
public:
    AppContext(ProviderContainer &state, Router &router, MessageBar &messages);
    ~AppContext();
    AppContext(const AppContext &) = delete;
    AppContext &operator=(const AppContext &) = delete;

    static AppContext &current();

    ProviderContainer &state;
    Router &router;
    MessageBar &messages;
};

} // namespace orvenna
