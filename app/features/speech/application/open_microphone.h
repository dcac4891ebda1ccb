#pragma once

#include "features/speech/data/speech_provider_source.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

namespace orvenna {

// Readies the provider of one capture: taken from `source`, initialised, told the words
// to expect. Throws "MIC_UNAVAILABLE" when there is none or it cannot listen, with the
// provider's own reason when it gives one.
QCoro::Task<std::shared_ptr<SpeechToTextProvider>> openMicrophone(SpeechProviderSource source, QStringList words);

} // namespace orvenna
