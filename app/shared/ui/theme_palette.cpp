#include "shared/ui/theme_palette.h"

#include "core/theme/brand_gradient.h"
#include "shared/ui/app_context.h"

namespace orvenna {

ThemePalette::ThemePalette(ProviderContainer &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
{
    m_mode = state.watch(themeModeProvider, [this] { apply(); });
    connect(&m_system, &SystemColorScheme::changed, this, &ThemePalette::apply);
    apply();
}

ThemePalette *ThemePalette::create(QQmlEngine *, QJSEngine *)
{
    return sharedWithQml(AppContext::current().theme);
}

void ThemePalette::apply()
{
    const ThemeMode mode = m_state.read(themeModeProvider);
    m_dark = mode == ThemeMode::dark || (mode == ThemeMode::system && m_system.prefersDark());
    const Brightness brightness = m_dark ? Brightness::Dark : Brightness::Light;
    m_scheme = appColorScheme(brightness);
    m_status = statusColors(brightness);
    const QGradientStops stops = brandGradient(m_scheme.primary, m_scheme.tertiary, m_scheme.secondary).stops();
    m_brandGradientEnd = stops.isEmpty() ? m_scheme.primary : stops.constLast().second;
    emit changed();
}

} // namespace orvenna
