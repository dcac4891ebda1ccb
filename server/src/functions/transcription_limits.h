#pragma once

#include "settings/server_settings.h"

namespace orvenna::server {

// The longest recording, in whole seconds, that "transcribe-audio" takes: what
// --stt-max-seconds allows, and no more than fits in a request body once in Base64.
int longestRecordingSeconds(const ServerSettings &settings);

// STT_NOT_CONFIGURED when the server has no transcription service.
void requireTranscriptionService(const ServerSettings &settings);

} // namespace orvenna::server
