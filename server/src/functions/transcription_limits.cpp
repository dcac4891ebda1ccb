#include "functions/transcription_limits.h"

#include "functions/function_failure.h"
#include "functions/functions.h"

#include <algorithm>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

// What a recording weighs: 16 kHz mono 16-bit samples, after a 44-byte header.
constexpr qint64 kWavBytesPerSecond = 16000 * 2;
constexpr qint64 kWavHeaderBytes = 44;
// The body's other fields (restaurant, type, language) and its punctuation, generously.
constexpr qint64 kOtherFieldsBytes = 1024;

} // namespace

int longestRecordingSeconds(const ServerSettings &settings)
{
    // Base64 writes 4 bytes for every 3.
    const qint64 wavBytes = (settings.http.maxBodyBytes - kOtherFieldsBytes) / 4 * 3;
    const qint64 fitting = (wavBytes - kWavHeaderBytes) / kWavBytesPerSecond;
    return int(std::clamp<qint64>(fitting, 1, settings.sttMaxSeconds));
}

void requireTranscriptionService(const ServerSettings &settings)
{
    if (settings.sttUrl.isEmpty())
        throw FunctionFailure(
            503, u"STT_NOT_CONFIGURED"_s, u"Riconoscimento vocale non configurato su questo server."_s);
}

// What a client needs before it records for "transcribe-audio": how long it may record.
FunctionReply transcriptionLimits(FunctionCall &call)
{
    call.membership();
    requireTranscriptionService(call.context.settings);
    return {200, {{u"max_seconds"_s, longestRecordingSeconds(call.context.settings)}}};
}

} // namespace orvenna::server
