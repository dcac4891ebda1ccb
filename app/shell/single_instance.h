#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QUrl>

namespace orvenna {

// One running program per user: a second launch hands its sign-in link (or nothing) to
// the running one over a local socket and exits; the running one comes forward.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(QString name, QObject *parent = nullptr);

    // True when a running program took the link (empty: only told to come forward).
    bool handOver(const QUrl &link) const;
    // Becomes the running program; false when the name cannot be taken.
    bool listen();

    // The sign-in link among the program's arguments, if any.
    static QUrl linkIn(const QStringList &arguments);
    static constexpr QLatin1StringView linkScheme{"io.supabase.orvenna"};

signals:
    void linkReceived(const QUrl &link);
    // Another launch reached this program: its window should come forward. Comes after
    // the launch's link, if it had one.
    void raiseRequested();

private:
    QString m_name;
    QLocalServer m_server;
};

} // namespace orvenna
