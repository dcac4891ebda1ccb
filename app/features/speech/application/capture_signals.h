#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>

namespace orvenna {

class SpeechToTextProvider;

// What a controller hears from the provider of its capture besides words: that the audio
// flows, and notices. Followed while the capture runs and let go after, since the
// providers are shared by every screen that listens.
class CaptureSignals {
public:
    CaptureSignals() = default;
    CaptureSignals(const CaptureSignals &) = delete;
    CaptureSignals &operator=(const CaptureSignals &) = delete;
    ~CaptureSignals() { release(); }

    void follow(SpeechToTextProvider &provider, QObject *receiver, std::function<void()> onHearing,
        std::function<void(const QString &)> onNotice);
    void release();

private:
    QList<QMetaObject::Connection> m_connections;
};

} // namespace orvenna
