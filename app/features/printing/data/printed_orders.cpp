#include "features/printing/data/printed_orders.h"

#include "data/local/app_database.h"
#include "data/local/database_worker.h"

#include <QSqlQuery>
#include <QUuid>

namespace orvenna {

using namespace Qt::StringLiterals;

PrintedOrders::PrintedOrders(std::shared_ptr<AppDatabase> database)
    : m_database(std::move(database))
{
}

QCoro::Task<QSet<QString>> PrintedOrders::recordedAmong(QString restaurantId, QList<QString> orderIds)
{
    auto found = m_database->run<QSet<QString>>([=](QSqlDatabase &database) {
        QSet<QString> recorded;
        QSqlQuery query(database);
        query.prepare(u"SELECT 1 FROM printed_orders WHERE restaurant_id = ? AND order_id = ?"_s);
        for (const QString &orderId : orderIds) {
            query.addBindValue(restaurantId);
            query.addBindValue(orderId);
            execOrThrow(query);
            if (query.next())
                recorded.insert(orderId);
        }
        return recorded;
    });
    co_return co_await found;
}

QCoro::Task<> PrintedOrders::record(QString restaurantId, QList<QString> orderIds)
{
    auto done = m_database->run<void>([=](QSqlDatabase &database) {
        QSqlQuery query(database);
        query.prepare(
            u"INSERT INTO printed_orders (order_id, restaurant_id) VALUES (?, ?) ON CONFLICT (order_id) DO NOTHING"_s);
        for (const QString &orderId : orderIds) {
            query.addBindValue(orderId);
            query.addBindValue(restaurantId);
            execOrThrow(query);
        }
    });
    co_await done;
}

QCoro::Task<QString> PrintedOrders::machineId()
{
    auto id = m_database->run<QString>([](QSqlDatabase &database) {
        QSqlQuery query(database);
        query.prepare(
            u"INSERT INTO sync_meta (key, value) VALUES ('print_machine_id', ?) ON CONFLICT (key) DO NOTHING"_s);
        query.addBindValue(QUuid::createUuid().toString(QUuid::WithoutBraces));
        execOrThrow(query);
        execOrThrow(query, u"SELECT value FROM sync_meta WHERE key = 'print_machine_id'"_s);
        query.next();
        return query.value(0).toString();
    });
    co_return co_await id;
}

} // namespace orvenna
