#include "features/speech/data/vosk_library.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QProcessEnvironment>

#include <memory>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

template <typename F> bool resolve(QLibrary &library, const char *symbol, F &function)
{
    function = reinterpret_cast<F>(library.resolve(symbol));
    return function != nullptr;
}

bool resolveAll(QLibrary &library, VoskLibrary &api)
{
    return resolve(library, "vosk_model_new", api.modelNew) && resolve(library, "vosk_model_free", api.modelFree)
        && resolve(library, "vosk_recognizer_new", api.recognizerNew)
        && resolve(library, "vosk_recognizer_new_grm", api.recognizerNewGrm)
        && resolve(library, "vosk_recognizer_accept_waveform", api.acceptWaveform)
        && resolve(library, "vosk_recognizer_partial_result", api.partialResult)
        && resolve(library, "vosk_recognizer_result", api.result)
        && resolve(library, "vosk_recognizer_final_result", api.finalResult)
        && resolve(library, "vosk_recognizer_free", api.recognizerFree)
        && resolve(library, "vosk_set_log_level", api.setLogLevel);
}

} // namespace

QStringList voskLibraryCandidates()
{
    QStringList candidates;
    const QString chosen = QProcessEnvironment::systemEnvironment().value(u"ORVENNA_VOSK_LIBRARY"_s);
    if (!chosen.isEmpty())
        candidates << chosen;
#ifdef Q_OS_WIN
    // Vosk's Windows build keeps the Unix name (libvosk.dll); it ships beside the program.
    candidates << QCoreApplication::applicationDirPath() + u"/libvosk.dll"_s << u"libvosk"_s;
#else
    // The package's copy beside the program's own library, then the one scripts/setup installs.
    candidates << QCoreApplication::applicationDirPath() + u"/../lib/orvenna/libvosk.so"_s
               << u"/usr/local/lib/orvenna/libvosk.so"_s << u"vosk"_s;
#endif
    return candidates;
}

const VoskLibrary *loadVoskLibrary()
{
    // Loaded libraries stay for the life of the process, as do the pointers into them.
    static std::unique_ptr<VoskLibrary> loaded;
    if (loaded)
        return loaded.get();
    for (const QString &candidate : voskLibraryCandidates()) {
        QLibrary library(candidate);
        auto api = std::make_unique<VoskLibrary>();
        if (!library.load())
            continue;
        if (!resolveAll(library, *api)) {
            library.unload();
            continue;
        }
        // Model loading is chatty on standard error; only its errors matter.
        api->setLogLevel(-1);
        loaded = std::move(api);
        return loaded.get();
    }
    return nullptr;
}

} // namespace orvenna
