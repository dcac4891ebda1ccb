#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace orvenna {

// Where the signed-in session is kept between runs, under the key
// "sb-<first host label>-auth-token".
class SessionStore {
public:
    virtual ~SessionStore() = default;
    virtual std::optional<QByteArray> load(const QString &key) = 0;
    virtual void save(const QString &key, const QByteArray &value) = 0;
    virtual void remove(const QString &key) = 0;
};

// A file per key in a folder, readable and writable by the user only: the fallback
// when no credential store answers.
class FileSessionStore : public SessionStore {
public:
    explicit FileSessionStore(QString folder);
    std::optional<QByteArray> load(const QString &key) override;
    void save(const QString &key, const QByteArray &value) override;
    void remove(const QString &key) override;

private:
    QString pathOf(const QString &key) const;
    QString m_folder;
};

} // namespace orvenna
