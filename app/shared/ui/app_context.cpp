#include "shared/ui/app_context.h"

#include <stdexcept>

namespace orvenna {

namespace {

AppContext *g_current = nullptr;

} // namespace

AppContext::AppContext(ProviderContainer &state, ThemePalette &theme, Router &router, MessageBar &messages)
    : state(state)
    , theme(theme)
    , router(router)
    , messages(messages)
{
    g_current = this;
}

AppContext::~AppContext()
{
    if (g_current == this)
        g_current = nullptr;
}

AppContext &AppContext::current()
{
    if (!g_current)
        throw std::logic_error("AppContext::current before the program made one");
    return *g_current;
}

} // namespace orvenna
