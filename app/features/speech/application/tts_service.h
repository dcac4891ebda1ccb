#pragma once

#include "features/speech/application/speech_engine.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

namespace orvenna {

// Italian text-to-speech: the kitchen's spoken confirmations, orders read aloud, the
// settings' test phrase. One engine for the program, configured on the first call.
// There is no queue: every call interrupts the one before, whose task then completes.
// Without a usable engine (none installed, none running) nothing is said and every
// call completes at once.
class TtsService : public QObject {
    Q_OBJECT

public:
    // The voice is asked for as a rate of 0.5, a pitch of 1.0 and a volume of 1.0 on the
    // scales of the mobile engines, where rate 0.5 and pitch 1.0 are the voice's natural
    // pace and pitch. Qt measures rate and pitch from -1 to 1 with 0 as natural, and
    // volume from 0 to 1: hence 0, 0 and 1.
    static constexpr double rate = 2 * 0.5 - 1;
    static constexpr double pitch = 1.0 - 1;
    static constexpr double volume = 1.0;

    // How long a text may take before its end is no longer waited for.
    using Patience = std::function<std::chrono::milliseconds(const QString &text)>;

    explicit TtsService(
        std::unique_ptr<SpeechEngine> engine, Patience patience = &TtsService::patienceFor, QObject *parent = nullptr);
    ~TtsService() override;

    // Completes when the text was said, is interrupted by another call or by stop, or
    // cannot be said.
    QCoro::Task<> speak(QString text);
    void stop();

    // The usual patience: far longer than the text takes to say.
    static std::chrono::milliseconds patienceFor(const QString &text);

private:
    std::unique_ptr<SpeechEngine> m_engine;
    Patience m_patience;
    bool m_configured = false;
};

} // namespace orvenna
