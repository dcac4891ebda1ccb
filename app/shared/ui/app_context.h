#pragma once

#include "core/router/router.h"
#include "core/state/provider_container.h"

#include <QJSEngine>

namespace orvenna {

class MessageBar;
class ThemePalette;

// What the pages' C++ elements reach: the reactive state, the colours, the router and
// the message bar of the running program. One per program (tests make their own).
class AppContext {
public:
    AppContext(ProviderContainer &state, ThemePalette &theme, Router &router, MessageBar &messages);
    ~AppContext();
    AppContext(const AppContext &) = delete;
    AppContext &operator=(const AppContext &) = delete;

    static AppContext &current();

    ProviderContainer &state;
    ThemePalette &theme;
    Router &router;
    MessageBar &messages;
};

// Hands one of the program's own objects to QML as a singleton: the engine must not
// take it over and delete it, the program outlives every engine.
template <typename T> T *sharedWithQml(T &object)
{
    QJSEngine::setObjectOwnership(&object, QJSEngine::CppOwnership);
    return &object;
}

} // namespace orvenna
