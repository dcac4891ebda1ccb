#pragma once

#include "core/state/retry_backoff.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWebSocket>

#include <qcoro/qcorotask.h>

namespace orvenna {

class SupabaseClient;

// One postgres_changes binding: every `event` ("*", "INSERT", …) of `table` in schema
// public whose row meets `filter` ("restaurant_id=eq.<id>").
struct ChangeBinding {
    QString event = QStringLiteral("*");
    QString table;
    QString filter;
};

// The health of a live feed, for screens that must say when a board is not live.
enum class FeedHealth { connecting, live, interrupted };

// One channel of the realtime socket. It is joined again, with an access token that is
// not about to run out, whenever the socket comes back or the server closes it; `joined`
// then tells the owner to read its list afresh, since changes made while it was away
// were not heard. Its health is live only between a join the server accepted and the
// next sign that the server no longer holds it.
class RealtimeChannel : public QObject {
    Q_OBJECT

public:
    const QString &name() const { return m_name; }
    FeedHealth health() const { return m_health; }
    // Why the server refused the channel when joining again cannot help (too many
    // devices signed in with one account), in the user's words; empty otherwise.
    const QString &refusal() const { return m_refusal; }

signals:
    void joined();
    // One row's change: `record` is the row after an INSERT or UPDATE; `oldRecord`
    // holds only the primary key of a deleted row. Receivers may take the first
    // arguments only.
    void changed(const QString &table, const QString &type, const QJsonObject &record, const QJsonObject &oldRecord);
    void healthChanged(orvenna::FeedHealth health);

private:
    friend class RealtimeClient;
    RealtimeChannel(QString name, QList<ChangeBinding> bindings, QObject *parent);
    void setHealth(FeedHealth health);
    void setRefusal(const QString &refusal);

    QString m_name;
    QList<ChangeBinding> m_bindings;
    FeedHealth m_health = FeedHealth::connecting;
    QString m_refusal;
    QString m_joinRef;
    // The access token the server holds for the channel.
    QString m_token;
    // The one pending re-join after a refusal or a close: however many signs of trouble
    // arrive, the channel waits for one timer.
    QTimer m_rejoin;
    RetryBackoff m_backoff{std::chrono::seconds(1), std::chrono::seconds(30)};
    // A join is being prepared (its token refreshed first).
    bool m_joining = false;
    // The server refused or closed the channel for its token: refresh before the next join.
    bool m_tokenRefused = false;
};

// The realtime socket (Phoenix channels, JSON framing 1.0.0): heartbeats, reconnection
// with growing pauses, re-joining every channel with a fresh token, and every new token
// handed to the joined channels, so that the server never closes them for an old one.
class RealtimeClient : public QObject {
    Q_OBJECT

public:
    explicit RealtimeClient(SupabaseClient &client, QObject *parent = nullptr);
    ~RealtimeClient() override;

    RealtimeChannel *channel(const QString &name, const QList<ChangeBinding> &bindings);
    void removeChannel(RealtimeChannel *channel);

signals:
    // The server accepted a join: the backend is reachable again.
    void channelJoined();

private:
    void ensureConnected();
    void onConnected();
    void onDisconnected();
    void onMessage(const QString &text);
    void sendHeartbeat();
    // Refreshes the session when its token is about to run out, then joins.
    QCoro::Task<> join(QPointer<RealtimeChannel> channel);
    void sendJoin(RealtimeChannel *channel);
    void scheduleRejoin(RealtimeChannel *channel);
    void onJoinReply(RealtimeChannel *channel, const QJsonObject &payload);
    void send(const QString &topic, const QString &event, const QJsonObject &payload, const QString &joinRef = {});
    void sendTokenToChannels();
    QString accessToken() const;

    SupabaseClient &m_client;
    QWebSocket m_socket;
    QList<QPointer<RealtimeChannel>> m_channels;
    QTimer m_heartbeat;
    QTimer m_reconnect;
    int m_nextRef = 1;
    // Pauses between attempts to open the socket again.
    RetryBackoff m_reconnectBackoff{std::chrono::seconds(1), std::chrono::seconds(30)};
    QString m_pendingHeartbeat;
    bool m_connecting = false;
};

} // namespace orvenna
