#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWebSocket>

#include <memory>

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

// One channel of the realtime socket. It is joined again, with the current access
// token, whenever the socket comes back; `joined` then tells the owner to read its
// list afresh, since changes made while it was away were not heard.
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
};

// The realtime socket (Phoenix channels, JSON framing 1.0.0): heartbeats, reconnection
// with growing pauses, re-joining every channel with a fresh token.
class RealtimeClient : public QObject {
    Q_OBJECT

public:
    explicit RealtimeClient(SupabaseClient &client, QObject *parent = nullptr);
    ~RealtimeClient() override;

    RealtimeChannel *channel(const QString &name, const QList<ChangeBinding> &bindings);
    void removeChannel(RealtimeChannel *channel);

private:
    void ensureConnected();
    void onConnected();
    void onDisconnected();
    void onMessage(const QString &text);
    void sendHeartbeat();
    void join(RealtimeChannel *channel);
    void send(const QString &topic, const QString &event, const QJsonObject &payload, const QString &joinRef = {});
    void sendTokenToChannels();
    QString accessToken() const;

    SupabaseClient &m_client;
    QWebSocket m_socket;
    QList<QPointer<RealtimeChannel>> m_channels;
    QTimer m_heartbeat;
    QTimer m_reconnect;
    int m_nextRef = 1;
    int m_failedAttempts = 0;
    QString m_pendingHeartbeat;
    bool m_connecting = false;
};

} // namespace orvenna
