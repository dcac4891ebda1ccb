#include "core/preferences/preference_providers.h"

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<QString> readSpeechProvider(Ref ref)
{
    const std::shared_ptr<Preferences> preferences = ref.watch(preferencesProvider);
    co_return preferences->text(speechProviderKey).value_or(u"device"_s);
}

} // namespace

const Provider<std::shared_ptr<Preferences>> preferencesProvider([](Ref) { return std::make_shared<Preferences>(); });

const StateProvider<ThemeMode> themeModeProvider([](Ref) { return ThemeMode::light; });

const Provider<AsyncValue<QString>> speechProviderPreferenceProvider(readSpeechProvider);

} // namespace orvenna
