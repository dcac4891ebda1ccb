#pragma once

#include "auth/caller.h"
#include "auth/rate_limiter.h"
#include "http/web_socket_connection.h"
#include "policy/row_visibility.h"
#include "realtime/change_bus.h"
#include "realtime/phoenix_codec.h"
#include "realtime/postgres_changes_filter.h"
#include "server_context.h"

#include <QHash>
#include <QObject>
#include <QTimer>

#include <deque>
#include <memory>
#include <optional>
#include <utility>

namespace orvenna::server {

class RealtimeUsers;

// One change on its way to the sockets that may hear of it: the parts all subscribers
// share, and who may read it, looked up once for all of them.
struct ChangeDelivery {
    RowChange change;
    QJsonObject data; // "postgres_changes" data without old_record
    QJsonObject oldPrimaryKey;
    RowReaders readers; // of the row the change is about
    RowReaders oldReaders; // of UPDATE's row before
};

// One client connection speaking Phoenix channels: joins, leaves, heartbeats and
// token refreshes, and the postgres_changes its channels may see.
class RealtimeSocket : public QObject {
    Q_OBJECT

public:
    // The application joins a few channels of one or two bindings each. Every binding
    // is weighed against every change its reader may see, so the caps bound what one
    // connection can make each change cost, with room to spare for real clients.
    static constexpr int maxChannels = 32;
    static constexpr int maxBindingsPerChannel = 16;
    static constexpr int maxBindingsPerSocket = 64;
    // A join of sixteen bindings, each with a full in-list of ids, is about 64 KB; each
    // message is parsed on the thread that serves everyone, so larger ones are refused.
    static constexpr qint64 maxIncomingMessageBytes = 96 * 1024;
    // A join costs the thread that serves everyone the reading of its message and of
    // every filter in it: a connection may join its channels all at once, and each
    // again, then one more every joinIntervalSeconds.
    static constexpr int joinBurst = 2 * maxChannels;
    static constexpr int joinIntervalSeconds = 2;
    // A client that reads slower than changes arrive is dropped rather than buffered without end.
    static constexpr qint64 maxPendingOutgoingBytes = 16 * 1024 * 1024;
    // Changes wait for their turn to be weighed (see RealtimeService); a socket that falls
    // this far behind costs more than its share, or is not read, and is dropped. The
    // largest single write, a bulk insert, makes 1,000 changes.
    static constexpr qsizetype maxWaitingChanges = 10'000;

    RealtimeSocket(ServerContext &context, RealtimeUsers &users, std::unique_ptr<WebSocketConnection> socket,
        PhoenixVersion version, QObject *parent = nullptr);
    ~RealtimeSocket() override;

    // Keeps `delivery` for this socket's next turns; returns true when it had none waiting.
    bool enqueue(const std::shared_ptr<ChangeDelivery> &delivery);
    // Changes still to weigh; none once the connection is gone.
    bool hasWaiting() const;
    // What a closed connection left unweighed, for the service to let go of a few at a time:
    // the last holder of ten thousand changes frees them for tens of milliseconds.
    std::deque<std::shared_ptr<ChangeDelivery>> takeWaiting() { return std::exchange(m_waiting, {}); }
    // Closes, saying why, the channels whose session has ended, so that their clients
    // learn of it with the next write anywhere rather than with the next change they may see.
    void closeEndedChannels();
    // Weighs waiting changes against the channels, in the order they came, until about
    // `budget` units of work are spent (one per channel, binding and message sent; a
    // change is never split); returns the units spent.
    int deliverSome(int budget);

signals:
    void closed(orvenna::server::RealtimeSocket *socket);

private:
    struct Binding {
        qint64 id = 0;
        QJsonObject asSent; // event, schema, table, filter as the client wrote them
        QString event; // upper case, "*" for all
        QString table; // empty for every table
        std::optional<PostgresChangesFilter> filter;
    };
    struct Channel {
        Channel() = default;
        Channel(const Channel &) = delete;
        Channel &operator=(const Channel &) = delete;
        // The timer may be the one whose timeout is closing this channel right now.
        ~Channel()
        {
            if (expiry) {
                expiry->stop();
                expiry->deleteLater();
            }
        }

        QString topic;
        QJsonValue joinRef;
        QList<Binding> bindings;
        Caller caller;
        qint64 expiresAt = 0; // seconds since the epoch; 0 for nobody signed in
        QTimer *expiry = nullptr; // a child of the socket
    };
    struct TokenOutcome {
        bool valid = false;
        Caller caller;
        qint64 expiresAt = 0;
        QString refusal; // why, when not valid
    };

    void onTextMessage(const QString &frame);
    void onJoin(const PhoenixMessage &message);
    void onLeave(const PhoenixMessage &message);
    void onAccessToken(Channel &channel, const PhoenixMessage &message);
    std::optional<QList<Binding>> parseBindings(const QJsonValue &config, QString *reason) const;
    TokenOutcome identify(const QJsonValue &token) const;
    // Why the token's user may not have `addedBindings` more bindings here; empty when they may.
    QString refusalForUser(const TokenOutcome &token, qsizetype addedBindings);
    void applyToken(Channel &channel, const TokenOutcome &token);
    void onExpiryTimer(const QString &topic);
    // Tells the client why and drops the channel.
    void closeChannel(const QString &topic, const QString &reason);
    // Tells the accounting which users this socket carries bindings of now.
    void noteUsers();
    // Weighs one change; returns the units of work it cost.
    int deliver(ChangeDelivery &delivery);

    void reply(const PhoenixMessage &to, const QString &status, const QJsonObject &response);
    void send(const PhoenixMessage &message);

    ServerContext &m_context;
    RealtimeUsers &m_users;
    std::unique_ptr<WebSocketConnection> m_socket;
    PhoenixVersion m_version;
    QHash<QString, std::shared_ptr<Channel>> m_channels; // by topic
    std::deque<std::shared_ptr<ChangeDelivery>> m_waiting;
    RateLimiter m_joins{joinBurst, joinIntervalSeconds}; // of the one key "" (this connection)
};

} // namespace orvenna::server
