#include "realtime/postgres_change_relay.h"

#include <QJsonDocument>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

const QString kChannel = u"orvenna_changes"_s;
// PostgreSQL refuses notification payloads from 8000 bytes on.
constexpr qsizetype kLargestPayload = 7900;

// The columns that rights and the application's filters look at.
QJsonObject keysOf(const QJsonObject &row)
{
    static const QStringList keys = {u"id"_s, u"restaurant_id"_s, u"order_id"_s, u"table_id"_s, u"menu_item_id"_s,
        u"variant_id"_s, u"user_id"_s, u"order_item_id"_s};
    QJsonObject out;
    for (const QString &key : keys) {
        if (row.contains(key))
            out.insert(key, row.value(key));
    }
    return out;
}

QByteArray encode(const RowChange &change, const QJsonObject &record, const QJsonObject &old)
{
    return QJsonDocument(QJsonObject{{u"table"_s, change.table}, {u"type"_s, change.type}, {u"record"_s, record},
                             {u"old_record"_s, old}, {u"commit_timestamp"_s, change.commitTimestamp}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

QByteArray notificationPayload(const RowChange &change)
{
    const QByteArray whole = encode(change, change.record, change.oldRecord);
    if (whole.size() <= kLargestPayload)
        return whole;
    return encode(change, keysOf(change.record), keysOf(change.oldRecord));
}

std::optional<RowChange> changeFromPayload(const QByteArray &payload)
{
    const QJsonObject object = QJsonDocument::fromJson(payload).object();
    const QString table = object.value(u"table"_s).toString();
    const QString type = object.value(u"type"_s).toString();
    if (table.isEmpty() || (type != u"INSERT" && type != u"UPDATE" && type != u"DELETE"))
        return std::nullopt;
    return RowChange{.table = table,
        .type = type,
        .record = object.value(u"record"_s).toObject(),
        .oldRecord = object.value(u"old_record"_s).toObject(),
        .commitTimestamp = object.value(u"commit_timestamp"_s).toString()};
}

PostgresChangeRelay::PostgresChangeRelay(Database &db, ChangeBus &bus, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_bus(bus)
{
    if (db.dialect() != Dialect::postgres)
        return;
    QSqlDriver *driver = db.qtConnection()->driver();
    if (!driver->subscribeToNotification(kChannel))
        qWarning("orvenna-server: cannot listen for other server processes' changes");
    connect(driver, &QSqlDriver::notification, this, &PostgresChangeRelay::heard);
    connect(&bus, &ChangeBus::publishedHere, this, &PostgresChangeRelay::announce);
}

void PostgresChangeRelay::announce(const RowChange &change)
{
    if (m_pending.isEmpty())
        QMetaObject::invokeMethod(this, &PostgresChangeRelay::announcePending, Qt::QueuedConnection);
    m_pending.append(notificationPayload(change));
}

void PostgresChangeRelay::announcePending()
{
    constexpr qsizetype kPerStatement = 100;
    const QList<QByteArray> pending = std::exchange(m_pending, {});
    for (qsizetype first = 0; first < pending.size(); first += kPerStatement) {
        QStringList calls;
        QVariantList params;
        for (const QByteArray &payload : pending.mid(first, kPerStatement)) {
            calls.append(u"pg_notify(?, ?)"_s);
            params << kChannel << QString::fromUtf8(payload);
        }
        try {
            m_db.exec(u"SELECT "_s + calls.join(u", "_s), params);
        } catch (const SqlError &error) {
            qWarning(
                "orvenna-server: changes were not announced to other processes (%s)", qPrintable(error.sqlState()));
        }
    }
}

void PostgresChangeRelay::heard(const QString &name, QSqlDriver::NotificationSource source, const QVariant &payload)
{
    if (name != kChannel || source == QSqlDriver::SelfSource)
        return;
    if (const std::optional<RowChange> change = changeFromPayload(payload.toString().toUtf8()))
        m_bus.deliverFromElsewhere(*change);
}

} // namespace orvenna::server
