#pragma once

#include "core/state/provider_container.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class QTextToSpeech;

namespace orvenna {

// Italian text-to-speech: the kitchen's spoken confirmations, orders read aloud, the
// settings' test phrase. One engine for the program, configured on the first call.
// There is no queue: every call interrupts the one before, whose task then completes.
// Without a usable engine (none installed, none running) nothing is said and every
// call completes at once.
class TtsService : public QObject {
    Q_OBJECT

public:
    explicit TtsService(QObject *parent = nullptr);
    ~TtsService() override;

    // Completes when the utterance ends, is interrupted by another call or by stop, or
    // cannot be said.
    QCoro::Task<> speak(QString text);
    void stop();

private:
    QTextToSpeech &configuredEngine();

    std::unique_ptr<QTextToSpeech> m_engine;
    // Counts the calls of speak, so a waiting call knows a later one took over.
    quint64 m_utterance = 0;
};

// The program's one speaking voice; silenced when the state container closes.
extern const Provider<std::shared_ptr<TtsService>> ttsServiceProvider;

} // namespace orvenna
