#pragma once

#include "core/preferences/preferences.h"
#include "core/state/provider_container.h"

#include <memory>

namespace orvenna {

enum class ThemeMode { light, dark, system };

// The machine's preferences store.
extern const Provider<std::shared_ptr<Preferences>> preferencesProvider;
// Chosen in the settings for this run only: every start opens in the light theme.
extern const StateProvider<ThemeMode> themeModeProvider;
// "speech_provider": "cloud" selects the cloud recogniser, anything else the device's
// own; "device" when nothing is stored. Invalidate it after storing a new choice.
extern const Provider<AsyncValue<QString>> speechProviderPreferenceProvider;

} // namespace orvenna
