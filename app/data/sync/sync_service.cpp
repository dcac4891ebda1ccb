#include "data/sync/sync_service.h"

#include "core/errors/app_exception.h"
#include "core/errors/failure_kind.h"
#include "core/json/record_format_error.h"
#include "core/json/record_reader.h"
#include "data/local/operation_payload.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

const char *const payloadRecord = "PendingOperation.payload";

QJsonObject decodePayload(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw RecordFormatError(QString::fromLatin1(payloadRecord), u"payload"_s, error.errorString());
    if (!document.isObject())
        throw RecordFormatError(QString::fromLatin1(payloadRecord), u"payload"_s, u"non è un oggetto JSON"_s);
    return document.object();
}

QList<QJsonObject> requiredItems(const QJsonObject &payload)
{
    const QJsonValue value = payload.value("items"_L1);
    if (!value.isArray())
        throw RecordFormatError(
            QString::fromLatin1(payloadRecord), u"items"_s, value.isUndefined() ? u"manca"_s : u"non è una lista"_s);
    QList<QJsonObject> items;
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isObject())
            throw RecordFormatError(
                QString::fromLatin1(payloadRecord), u"items"_s, u"contiene un elemento che non è un oggetto"_s);
        items.append(item.toObject());
    }
    return items;
}

} // namespace

// Waits until no other run of the restaurant is in flight, then holds the turn
// until endTurn.
struct SyncService::Turn {
    SyncService *service;
    QString restaurantId;

    bool await_ready()
    {
        if (service->m_running.contains(restaurantId))
            return false;
        service->m_running.insert(restaurantId, {});
        return true;
    }
    void await_suspend(std::coroutine_handle<> waiter) { service->m_running[restaurantId].push_back(waiter); }
    void await_resume() { }
};

SyncService::SyncService(std::shared_ptr<AppDatabase> database, std::shared_ptr<OrderSender> sender,
    std::shared_ptr<ConnectivityMonitor> connectivity, QObject *parent)
    : QObject(parent)
    , m_database(std::move(database))
    , m_sender(std::move(sender))
    , m_connectivity(std::move(connectivity))
{
}

bool SyncService::isOnline() const
{
    return hasConnection(m_connectivity->currentKinds());
}

QCoro::Task<SyncReport> SyncService::sync(QString restaurantId)
{
    Turn turn{this, restaurantId};
    co_await turn;
    SyncReport report;
    std::exception_ptr failure;
    try {
        report = co_await replayQueue(restaurantId);
    } catch (...) {
        failure = std::current_exception();
    }
    endTurn(restaurantId);
    if (failure)
        std::rethrow_exception(failure);
    co_return report;
}

void SyncService::endTurn(const QString &restaurantId)
{
    auto it = m_running.find(restaurantId);
    if (it == m_running.end())
        return;
    if (it->empty()) {
        m_running.erase(it);
        return;
    }
    // The turn passes straight to the next waiter, resumed from the event loop
    // rather than inside the run that is ending.
    const std::coroutine_handle<> next = it->front();
    it->pop_front();
    QTimer::singleShot(0, this, [next] { next.resume(); });
}

QCoro::Task<SyncReport> SyncService::replayQueue(QString restaurantId)
{
    SyncReport report;
    if (!isOnline())
        co_return report;

    const QList<PendingOperation> operations = co_await m_database->pendingFor(restaurantId);
    report.remaining = int(operations.size());
    for (const PendingOperation &operation : operations) {
        std::exception_ptr failure;
        std::optional<QString> message;
        bool passing = false;
        try {
            co_await replay(restaurantId, operation);
        } catch (const AppException &error) {
            failure = std::current_exception();
            passing = isTransientFailure(error);
            message = error.message();
        } catch (const std::exception &error) {
            failure = std::current_exception();
            message = QString::fromUtf8(error.what());
        } catch (...) {
            failure = std::current_exception();
            message = u"Errore sconosciuto"_s;
        }

        // A backend out of reach or failing is nobody's fault: the rest of the queue
        // waits, uncounted.
        if (passing)
            co_return report;
        if (!failure) {
            co_await m_database->deleteOperation(operation.id);
            ++report.sent;
            --report.remaining;
            emit queueChanged(restaurantId);
            continue;
        }
        co_await m_database->incrementAttempts(operation.id, message);
        ++report.failed;
        report.lastFailure = failure;
        emit queueChanged(restaurantId);
    }
    co_return report;
}

QCoro::Task<QList<PendingOperation>> SyncService::queued(QString restaurantId)
{
    co_return co_await m_database->queuedFor(restaurantId);
}

QCoro::Task<SyncReport> SyncService::retryNow(QString restaurantId, QString id)
{
    co_await m_database->requeueOperation(id);
    emit queueChanged(restaurantId);
    co_return co_await sync(restaurantId);
}

QCoro::Task<> SyncService::discard(QString restaurantId, QString id)
{
    co_await m_database->deleteOperation(id);
    emit queueChanged(restaurantId);
}

QCoro::Task<> SyncService::replay(QString restaurantId, PendingOperation operation)
{
    const QJsonObject payload = decodePayload(operation.payload);
    if (operation.operationType != createOrderOperation)
        throw AppException(
            u"UNSUPPORTED_OPERATION"_s, u"Operazione offline non supportata: "_s + operation.operationType);

    const RecordReader reader(payload, payloadRecord);
    const QString tableId = reader.requiredText("table_id"_L1);
    const int covers = reader.integer("covers"_L1, 0);
    const QString notes = reader.text("notes"_L1);
    const QList<QJsonObject> items = requiredItems(payload);
    const QString idempotencyKey = reader.requiredText("idempotency_key"_L1);

    co_await m_sender->createOrder(restaurantId, tableId, covers, notes, items, idempotencyKey);
}

} // namespace orvenna
