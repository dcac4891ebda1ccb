#pragma once

#include <QSettings>
#include <QString>

#include <memory>
#include <optional>

namespace orvenna {

// The stored choice of speech recogniser: "cloud" for the cloud's, anything else the
// device's own.
inline const QString speechProviderKey = QStringLiteral("speech_provider");

// The machine's key-value preferences (the speech recogniser choice and the like).
// Secrets never go here: the signed-in session has its own store.
class Preferences {
public:
    // `filePath` empty means the platform's usual place for the application's settings.
    explicit Preferences(const QString &filePath = {});

    std::optional<QString> text(const QString &key) const;
    void setText(const QString &key, const QString &value);
    void remove(const QString &key);

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace orvenna
