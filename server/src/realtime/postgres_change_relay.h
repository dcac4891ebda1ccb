#pragma once

#include "realtime/change_bus.h"
#include "store/database.h"

#include <QObject>
#include <QSqlDriver>

namespace orvenna::server {

// Several server processes may share one PostgreSQL database. Each change a process
// publishes is announced to the others with NOTIFY and theirs are heard with LISTEN,
// so every realtime subscriber hears every change whichever process made it.
// Does nothing on SQLite, where one process owns the database.
class PostgresChangeRelay : public QObject {
    Q_OBJECT

public:
    PostgresChangeRelay(Database &db, ChangeBus &bus, QObject *parent = nullptr);

private:
    void announce(const RowChange &change);
    void announcePending();
    void heard(const QString &name, QSqlDriver::NotificationSource source, const QVariant &payload);

    Database &m_db;
    ChangeBus &m_bus;
    // The changes of one write are announced together, in one statement, so the other
    // processes hear them together as well.
    QList<QByteArray> m_pending;
};

// The change as a notification payload, reduced to the keys that decide who may hear
// of it when the whole rows would not fit.
QByteArray notificationPayload(const RowChange &change);
std::optional<RowChange> changeFromPayload(const QByteArray &payload);

} // namespace orvenna::server
