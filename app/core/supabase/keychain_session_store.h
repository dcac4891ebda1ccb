#pragma once

#include "core/supabase/session_store.h"

#include <QList>
#include <QObject>

#include <chrono>

namespace orvenna {

// Keeps the session in the operating system's credential store (Secret Service on
// Linux, Credential Manager on Windows). When no store answers, the values go to a
// file readable only by the user, and stay there until the store answers again.
// The store only answers asynchronously: writes queue up and run one at a time in
// the background, so nobody waits for them and no event loop is nested.
class KeychainSessionStore : public QObject, public SessionStore {
    Q_OBJECT

public:
    // A credential store that does not answer within this counts as absent.
    static constexpr std::chrono::milliseconds answerTimeout{5000};

    KeychainSessionStore(QString service, QString fallbackFolder, QObject *parent = nullptr);

    QCoro::Task<std::optional<QByteArray>> load(QString key) override;
    void save(const QString &key, const QByteArray &value) override;
    void remove(const QString &key) override;

    // Applies every write still queued before returning. For the program's exit, after
    // which no event would run them: a sign-out just before closing must not leave the
    // session stored. Each write is bounded by answerTimeout.
    void flush();

    // False once the credential store failed; everything then uses the file.
    bool usesCredentialStore() const { return m_keychainUsable; }

signals:
    // Every queued write has been applied.
    void writesSettled();

private:
    struct Write {
        QString key;
        std::optional<QByteArray> value; // none: remove the key
    };
    void enqueue(Write write);
    void startNextWrite();
    void applyToFile(const Write &write);
    void finishWrite(const Write &write, bool stored);

    QString m_service;
    FileSessionStore m_fallback;
    QList<Write> m_pending;
    bool m_writing = false;
    bool m_keychainUsable = true;
};

} // namespace orvenna
