#pragma once

#include "features/speech/data/speech_to_text_provider.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace orvenna {

// Where a capture gets its provider: the recogniser chosen in the settings, asked afresh
// for every capture so that a change applies to the next one. Null when none exists.
using SpeechProviderSource = std::function<QCoro::Task<std::shared_ptr<SpeechToTextProvider>>()>;

} // namespace orvenna
