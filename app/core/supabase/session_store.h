#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvenna {

// Where the signed-in session is kept between runs, under the key
// "sb-<first host label>-auth-token". Writes return at once and are applied in the
// order made; a load sees every write made before it.
class SessionStore {
public:
    virtual ~SessionStore() = default;
    virtual QCoro::Task<std::optional<QByteArray>> load(QString key) = 0;
    virtual void save(const QString &key, const QByteArray &value) = 0;
    virtual void remove(const QString &key) = 0;
};

// A file per key in a folder, readable and writable by the user only: the fallback
// when no credential store answers.
class FileSessionStore : public SessionStore {
public:
    explicit FileSessionStore(QString folder);
    QCoro::Task<std::optional<QByteArray>> load(QString key) override;
    std::optional<QByteArray> read(const QString &key) const;
    void save(const QString &key, const QByteArray &value) override;
    void remove(const QString &key) override;

private:
    QString pathOf(const QString &key) const;
    QString m_folder;
};

} // namespace orvenna
