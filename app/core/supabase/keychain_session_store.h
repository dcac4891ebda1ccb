#pragma once

#include "core/supabase/session_store.h"

namespace orvenna {

// Keeps the session in the operating system's credential store (Secret Service on
// Linux, Credential Manager on Windows). When no store answers, the values go to a
// file readable only by the user, and stay there until the store answers again.
class KeychainSessionStore : public SessionStore {
public:
    KeychainSessionStore(QString service, QString fallbackFolder);

    std::optional<QByteArray> load(const QString &key) override;
    void save(const QString &key, const QByteArray &value) override;
    void remove(const QString &key) override;

    // False once the credential store failed; everything then uses the file.
    bool usesCredentialStore() const { return m_keychainUsable; }

private:
    QString m_service;
    FileSessionStore m_fallback;
    bool m_keychainUsable = true;
};

} // namespace orvenna
