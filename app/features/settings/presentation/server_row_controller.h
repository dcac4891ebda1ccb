#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace orvenna {

class AppContext;

// The settings' «Server» row: the address this program talks to, and the way to
// another server, which signs out first (a session belongs to its server).
class ServerRowController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The server's address as the user would type it.
    Q_PROPERTY(QString address READ address CONSTANT)
    // This program can open on another server (the desktop program can; a test's may not).
    Q_PROPERTY(bool canChange READ canChange CONSTANT)

public:
    explicit ServerRowController(QObject *parent = nullptr);

    QString address() const { return m_address; }
    bool canChange() const { return m_canChange; }

    // Signs out, then reopens the program on «Collega il server».
    Q_INVOKABLE void changeServer();

private:
    QCoro::Task<> runChangeServer();

    AppContext &m_app;
    QString m_address;
    bool m_canChange = false;
};

} // namespace orvenna
