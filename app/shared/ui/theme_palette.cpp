#include "shared/ui/theme_palette.h"

#include "shared/ui/app_context.h"

namespace orvenna {

ThemePalette::ThemePalette(ProviderContainer &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
{
    m_mode = state.watch(themeModeProvider, [this] { apply(m_state.read(themeModeProvider)); });
    apply(state.read(themeModeProvider));
}

ThemePalette *ThemePalette::create(QQmlEngine *, QJSEngine *)
{
    return sharedWithQml(AppContext::current().theme);
}

void ThemePalette::apply(ThemeMode mode)
{
    m_dark = mode == ThemeMode::dark;
    m_scheme = appColorScheme(m_dark ? Brightness::Dark : Brightness::Light);
    emit changed();
}

} // namespace orvenna
