#pragma once

#include "features/speech/domain/voice_order_result.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvenna {

class SupabaseClient;

// Interprets a spoken order on the backend; the voice order's tests hand in their own.
class VoiceOrderInterpreter {
public:
    virtual ~VoiceOrderInterpreter() = default;

    virtual QCoro::Task<VoiceOrderResult> parse(
        QString restaurantId, std::optional<QString> tableId, QString transcription)
        = 0;
};

// "parse-voice-order": the backend's reading of a transcript against the restaurant's
// menu. Every failure leaves as an AppException ("VOICE_PARSE_FAILED" for a reply it
// accepted but cannot use).
class VoiceOrderRepository : public VoiceOrderInterpreter {
public:
    explicit VoiceOrderRepository(SupabaseClient &client);

    QCoro::Task<VoiceOrderResult> parse(
        QString restaurantId, std::optional<QString> tableId, QString transcription) override;

private:
    SupabaseClient &m_client;
};

} // namespace orvenna
