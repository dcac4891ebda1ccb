#include "features/speech/data/vosk_recognizer_engine.h"

#include "features/speech/data/microphone.h"
#include "features/speech/data/microphone_stream.h"
#include "features/speech/data/vosk_library.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

constexpr float kSampleRate = 16000;
// A grammar word that stands for anything outside the expected phrases, so that other
// speech is not forced onto them.
const QString kUnknownWord = u"[unk]"_s;

QString notInstalled(const QString &what)
{
    return u"Riconoscimento vocale offline non installato: manca %1. Scegli «Trascrizione cloud» nelle impostazioni."_s
        .arg(what);
}

// The words of a Vosk JSON answer ("text" or "partial"), without the unknown marker.
QString wordsOf(const char *json, const QString &key)
{
    const QString text = QJsonDocument::fromJson(QByteArray(json)).object().value(key).toString();
    QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    words.removeAll(kUnknownWord);
    return words.join(u' ');
}

class VoskRecognizerEngine : public RecognizerEngine {
public:
    VoskRecognizerEngine()
    {
        m_pause.setSingleShot(true);
        m_limit.setSingleShot(true);
        connect(&m_pause, &QTimer::timeout, this, [this] { finish(true); });
        connect(&m_limit, &QTimer::timeout, this, [this] { finish(true); });
    }

    ~VoskRecognizerEngine() override
    {
        release();
        if (m_model)
            m_api->modelFree(m_model);
    }

    QCoro::Task<bool> initialize() override
    {
        m_reason.clear();
        if (!m_model) {
            const bool loaded = co_await loadModel();
            if (!loaded)
                co_return false;
        }
        // No reason of ours: the callers then say that the microphone is not available.
        co_return !defaultMicrophone().isNull();
    }

    QString unavailableReason() const override { return m_reason; }
    bool isListening() const override { return m_recognizer != nullptr; }

    void listen(const ListenOptions &options) override
    {
        if (isListening() || !m_model)
            return;
        m_partialResults = options.partialResults;
        m_recognizer = options.expectedWords.isEmpty()
            ? m_api->recognizerNew(m_model, kSampleRate)
            : m_api->recognizerNewGrm(m_model, kSampleRate, grammarOf(options.expectedWords).constData());
        if (!m_recognizer) {
            emit error(u"language-not-supported"_s);
            return;
        }
        m_said.clear();
        m_heard.clear();
        m_stream = std::make_unique<MicrophoneStream>(options.listenFor);
        connect(m_stream.get(), &MicrophoneStream::flowing, this, [this] { emit status(u"listening"_s); });
        connect(m_stream.get(), &MicrophoneStream::audio, this, &VoskRecognizerEngine::feed);
        connect(m_stream.get(), &MicrophoneStream::ended, this, [this](MicrophoneStream::End why) {
            if (why == MicrophoneStream::End::failure)
                fail(u"audio-capture"_s);
            else
                finish(true);
        });
        if (!m_stream->start()) {
            fail(u"audio-capture"_s);
            return;
        }
        m_pause.start(options.pauseFor);
    }

    void stop() override { finish(true); }
    void cancel() override { finish(false); }

private:
    QCoro::Task<bool> loadModel()
    {
        m_api = loadVoskLibrary();
        if (!m_api) {
            m_reason = notInstalled(u"la libreria Vosk"_s);
            co_return false;
        }
        const QString folder = voskModelFolder();
        if (!QFileInfo(folder).isDir()) {
            m_reason = notInstalled(u"il modello italiano"_s);
            co_return false;
        }
        // Reading a model takes seconds: off the interface thread.
        const VoskLibrary *api = m_api;
        const QByteArray path = QFile::encodeName(folder);
        // Made beforehand: g++ 12 miscompiles temporaries inside co_await.
        QFuture<VoskModel *> reading = QtConcurrent::run([api, path] { return api->modelNew(path.constData()); });
        m_model = co_await reading;
        if (!m_model)
            m_reason = u"Riconoscimento vocale offline non disponibile: il modello italiano in %1 non si apre. "
                       u"Scegli «Trascrizione cloud» nelle impostazioni."_s.arg(folder);
        co_return m_model != nullptr;
    }

    static QByteArray grammarOf(const QStringList &phrases)
    {
        QJsonArray grammar;
        for (const QString &phrase : phrases)
            grammar.append(phrase.toLower());
        grammar.append(kUnknownWord);
        return QJsonDocument(grammar).toJson(QJsonDocument::Compact);
    }

    void feed(const QByteArray &samples)
    {
        if (!m_recognizer)
            return;
        const int accepted = m_api->acceptWaveform(m_recognizer, samples.constData(), int(samples.size()));
        if (accepted < 0) {
            fail(u"decoder"_s);
            return;
        }
        // A pause within what is said closes one of the recogniser's utterances; the
        // capture goes on until the speaker is silent, so they add up.
        if (accepted == 1) {
            m_said = joined(m_said, wordsOf(m_api->result(m_recognizer), u"text"_s));
            hear(m_said);
            return;
        }
        hear(joined(m_said, wordsOf(m_api->partialResult(m_recognizer), u"partial"_s)));
    }

    void hear(const QString &words)
    {
        if (words.isEmpty() || words == m_heard)
            return;
        m_heard = words;
        m_pause.start();
        if (m_partialResults)
            emit result(words, false);
    }

    static QString joined(const QString &before, const QString &after)
    {
        return before.isEmpty() || after.isEmpty() ? before + after : before + u' ' + after;
    }

    // Ends the capture; with `deliver` the words heard become the final result and a
    // capture that heard nothing reports "no-speech".
    void finish(bool deliver)
    {
        if (!m_recognizer)
            return;
        // The recogniser's last word on what it heard, when it has one.
        const QString words
            = deliver ? joined(m_said, wordsOf(m_api->finalResult(m_recognizer), u"text"_s)) : QString();
        release();
        if (deliver) {
            if (words.isEmpty())
                emit error(u"no-speech"_s);
            else
                emit result(words, true);
        }
        emit status(u"notListening"_s);
        emit status(u"done"_s);
    }

    void fail(const QString &code)
    {
        if (!m_recognizer)
            return;
        release();
        emit error(code);
        emit status(u"notListening"_s);
        emit status(u"done"_s);
    }

    void release()
    {
        m_pause.stop();
        m_limit.stop();
        if (m_stream) {
            m_stream->disconnect(this);
            m_stream->stop();
            // Not destroyed here: this may run inside the stream's own signal.
            m_stream.release()->deleteLater();
        }
        if (m_recognizer) {
            m_api->recognizerFree(m_recognizer);
            m_recognizer = nullptr;
        }
    }

    const VoskLibrary *m_api = nullptr;
    VoskModel *m_model = nullptr;
    VoskRecognizer *m_recognizer = nullptr;
    std::unique_ptr<MicrophoneStream> m_stream;
    QString m_said; // the utterances the recogniser closed
    QString m_heard; // the words last reported
    QString m_reason;
    bool m_partialResults = true;
    QTimer m_pause;
    QTimer m_limit;
};

} // namespace

QString voskModelFolder()
{
    const QString chosen = QProcessEnvironment::systemEnvironment().value(u"ORVENNA_VOSK_MODEL"_s);
    if (!chosen.isEmpty())
        return chosen;
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u"/vosk-model-it"_s;
}

std::unique_ptr<RecognizerEngine> makeVoskRecognizerEngine()
{
    return std::make_unique<VoskRecognizerEngine>();
}

} // namespace orvenna
