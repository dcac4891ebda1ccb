#pragma once

#include "policy/row_visibility.h"
#include "realtime/posted_rounds.h"
#include "realtime/realtime_users.h"
#include "server_context.h"

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QPointer>

#include <deque>
#include <memory>

namespace orvenna::server {

class HttpServer;
class RealtimeSocket;
struct ChangeDelivery;

// /realtime/v1/websocket: Phoenix channels carrying postgres_changes of the
// tables a subscriber may read.
class RealtimeService : public QObject {
    Q_OBJECT

public:
    RealtimeService(ServerContext &context, HttpServer &http, QObject *parent = nullptr);
    ~RealtimeService() override;

private:
    void takeConnections();
    // Changes are weighed against the channels after the write that made them has
    // answered, in the order they came.
    void queue(const RowChange &change);
    void forwardQueued();
    // All work on changes goes in rounds of a bounded amount, and the thread that serves
    // everyone's requests takes them between rounds: however many rows one write makes
    // and however many bindings one account holds, others' writes are answered and their
    // sockets take their turns meanwhile. A round hands a slice of the queued changes to
    // the sockets, lets each socket weigh some of its waiting ones, and lets go of some
    // that closed sockets left. The first round of a write runs at once, so a light load
    // is delivered before anything else is read. Returns whether work is left.
    bool takeTurns();
    // Hands queued changes on until about `budget` units are spent; returns the units spent.
    int forwardSome(int budget);
    // Hands the change to the sockets carrying channels of someone who may read it;
    // returns the units of work spent (one a change, one a socket it reaches).
    int forward(const RowChange &change, RowReadersLookup &readers);
    // Built once a table and shared by every change of it.
    const QJsonArray &columnsOf(const TableSchema &table);

    ServerContext &m_context;
    HttpServer &m_http;
    RealtimeUsers m_users;
    QList<RealtimeSocket *> m_sockets; // children of this service
    std::deque<RowChange> m_queued;
    std::deque<QPointer<RealtimeSocket>> m_waiting; // sockets with changes to weigh, in turn order
    std::deque<std::shared_ptr<ChangeDelivery>> m_released; // left by closed sockets, to free
    QHash<QString, QJsonArray> m_columns; // by table; the schema is fixed while the server runs
    PostedRounds m_rounds{[this] { return takeTurns(); }};
};

} // namespace orvenna::server
