#pragma once

#include "policy/row_visibility.h"
#include "realtime/realtime_users.h"
#include "server_context.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <deque>

namespace orvenna::server {

class HttpServer;
class RealtimeSocket;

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
    // Hands the change to the sockets carrying channels of someone who may read it.
    void forward(const RowChange &change, RowReadersLookup &readers);
    // Sockets weigh their waiting changes in turns of a bounded amount of work each, and
    // the thread that serves everyone's requests takes them between turns: however many
    // bindings one account holds, others' writes are answered and their sockets take
    // their turns meanwhile.
    void takeTurns();

    ServerContext &m_context;
    HttpServer &m_http;
    RealtimeUsers m_users;
    QList<RealtimeSocket *> m_sockets; // children of this service
    QList<RowChange> m_queued;
    std::deque<QPointer<RealtimeSocket>> m_waiting; // sockets with changes to weigh, in turn order
    bool m_turnsScheduled = false;
};

} // namespace orvenna::server
