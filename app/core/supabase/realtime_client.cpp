#include "core/supabase/realtime_client.h"

#include "core/supabase/supabase_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

constexpr int kHeartbeatMs = 25000;

QString topicOf(const QString &name)
{
    return u"realtime:"_s + name;
}

// The user's words for a refusal that joining again cannot overcome; empty for one
// that a later attempt may pass (a token being refreshed, a server restarting).
QString lastingRefusal(const QString &reason)
{
    // The server allows a number of live connections per account.
    static const QRegularExpression perUserCap(u"^Too many connections with channels of one user: at most (\\d+)"_s);
    const QRegularExpressionMatch cap = perUserCap.match(reason);
    if (!cap.hasMatch())
        return {};
    return u"Troppi dispositivi collegati con questo account (al massimo %1): questa schermata non si aggiorna da "
           "sola. Chiudi Orvenna su un dispositivo che non usi, poi riapri questa pagina."_s.arg(cap.captured(1));
}

// Whether the server turned a channel away for its access token ("Invalid JWT …",
// "Token has expired …") rather than for its bindings.
bool refusedForToken(const QString &reason)
{
    return reason.contains(u"token"_s, Qt::CaseInsensitive) || reason.contains(u"jwt"_s, Qt::CaseInsensitive);
}

} // namespace

RealtimeChannel::RealtimeChannel(QString name, QList<ChangeBinding> bindings, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name))
    , m_bindings(std::move(bindings))
{
    m_rejoin.setSingleShot(true);
}

void RealtimeChannel::setRefusal(const QString &refusal)
{
    if (m_refusal == refusal)
        return;
    m_refusal = refusal;
    // Told as a change of health, so that whoever shows the health shows the reason too.
    emit healthChanged(m_health);
}

void RealtimeChannel::setHealth(FeedHealth health)
{
    if (m_health == health)
        return;
    m_health = health;
    emit healthChanged(health);
}

RealtimeClient::RealtimeClient(SupabaseClient &client, QObject *parent)
    : QObject(parent)
    , m_client(client)
{
    m_heartbeat.setInterval(kHeartbeatMs);
    m_reconnect.setSingleShot(true);
    connect(&m_heartbeat, &QTimer::timeout, this, &RealtimeClient::sendHeartbeat);
    connect(&m_reconnect, &QTimer::timeout, this, &RealtimeClient::ensureConnected);
    connect(&m_socket, &QWebSocket::connected, this, &RealtimeClient::onConnected);
    connect(&m_socket, &QWebSocket::disconnected, this, &RealtimeClient::onDisconnected);
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &RealtimeClient::onMessage);
    // A new token reaches the joined channels; a sign-out ends the feeds' rights anyway.
    connect(&m_client, &SupabaseClient::authStateChanged, this, [this](AuthEvent event) {
        if (event == AuthEvent::tokenRefreshed || event == AuthEvent::signedIn)
            sendTokenToChannels();
    });
}

RealtimeClient::~RealtimeClient()
{
    m_socket.disconnect(this);
    m_socket.abort();
}

QString RealtimeClient::accessToken() const
{
    return m_client.session() ? m_client.session()->accessToken : m_client.publishableKey();
}

RealtimeChannel *RealtimeClient::channel(const QString &name, const QList<ChangeBinding> &bindings)
{
    auto *created = new RealtimeChannel(name, bindings, this);
    connect(&created->m_rejoin, &QTimer::timeout, this, [this, created] { join(created); });
    m_channels.append(created);
    if (m_socket.state() == QAbstractSocket::ConnectedState)
        join(created);
    else
        ensureConnected();
    return created;
}

void RealtimeClient::removeChannel(RealtimeChannel *channel)
{
    if (!channel)
        return;
    if (m_socket.state() == QAbstractSocket::ConnectedState)
        send(topicOf(channel->name()), u"phx_leave"_s, {}, channel->m_joinRef);
    m_channels.removeAll(channel);
    channel->m_rejoin.stop();
    channel->deleteLater();
    if (m_channels.isEmpty()) {
        m_heartbeat.stop();
        m_reconnect.stop();
        m_socket.close();
    }
}

void RealtimeClient::ensureConnected()
{
    if (m_connecting || m_socket.state() == QAbstractSocket::ConnectedState || m_channels.isEmpty())
        return;
    QUrl url = m_client.endpoint(u"realtime/v1/websocket"_s);
    url.setScheme(url.scheme() == u"https" ? u"wss"_s : u"ws"_s);
    QUrlQuery query;
    query.addQueryItem(u"apikey"_s, m_client.publishableKey());
    query.addQueryItem(u"vsn"_s, u"1.0.0"_s);
    url.setQuery(query);
    m_connecting = true;
    m_socket.open(url);
}

void RealtimeClient::onConnected()
{
    m_connecting = false;
    m_pendingHeartbeat.clear();
    m_heartbeat.start();
    for (const QPointer<RealtimeChannel> &channel : std::as_const(m_channels)) {
        if (channel) {
            // A new socket is a new chance for a channel that was turned away.
            channel->setRefusal({});
            join(channel);
        }
    }
}

void RealtimeClient::onDisconnected()
{
    m_connecting = false;
    m_heartbeat.stop();
    for (const QPointer<RealtimeChannel> &channel : std::as_const(m_channels)) {
        if (channel) {
            // The socket's own reconnection joins every channel again.
            channel->m_rejoin.stop();
            channel->setHealth(FeedHealth::interrupted);
        }
    }
    if (m_channels.isEmpty())
        return;
    m_reconnect.start(m_reconnectBackoff.next());
}

QCoro::Task<> RealtimeClient::join(QPointer<RealtimeChannel> channel)
{
    if (!channel || channel->m_joining)
        co_return;
    channel->m_joining = true;
    bool fresh = true;
    try {
        // A channel refused for its token gets a new one even if the clock says the
        // old one still lasts: the server's clock decides.
        if (channel->m_tokenRefused && m_client.session())
            co_await m_client.refreshSession();
        else
            co_await m_client.ensureFreshSession();
    } catch (const std::exception &) {
        fresh = false;
    }
    // The channels are this client's children: a live channel means a live client. One
    // removed meanwhile waits only for its deletion.
    if (!channel || !m_channels.contains(channel))
        co_return;
    channel->m_joining = false;
    if (!fresh) {
        // Signed out, the channel waits for its owner to close it; otherwise it tries again.
        if (m_client.session())
            scheduleRejoin(channel);
        else
            channel->setHealth(FeedHealth::interrupted);
        co_return;
    }
    channel->m_tokenRefused = false;
    if (m_socket.state() == QAbstractSocket::ConnectedState)
        sendJoin(channel);
}

void RealtimeClient::scheduleRejoin(RealtimeChannel *channel)
{
    channel->setHealth(FeedHealth::interrupted);
    if (!channel->refusal().isEmpty() || channel->m_rejoin.isActive() || channel->m_joining || m_socket.state() != QAbstractSocket::ConnectedState)
        return;
    channel->m_rejoin.start(channel->m_backoff.next());
}

void RealtimeClient::sendJoin(RealtimeChannel *channel)
{
    QJsonArray changes;
    for (const ChangeBinding &binding : channel->m_bindings) {
        QJsonObject entry{{u"event"_s, binding.event}, {u"schema"_s, u"public"_s}, {u"table"_s, binding.table}};
        if (!binding.filter.isEmpty())
            entry.insert(u"filter"_s, binding.filter);
        changes.append(entry);
    }
    const QJsonObject config{{u"broadcast"_s, QJsonObject{{u"ack"_s, false}, {u"self"_s, false}}},
        {u"presence"_s, QJsonObject{{u"key"_s, QString()}}}, {u"postgres_changes"_s, changes}, {u"private"_s, false}};
    channel->m_joinRef = QString::number(m_nextRef);
    channel->m_token = accessToken();
    send(topicOf(channel->name()), u"phx_join"_s, {{u"config"_s, config}, {u"access_token"_s, channel->m_token}},
        channel->m_joinRef);
}

void RealtimeClient::onJoinReply(RealtimeChannel *channel, const QJsonObject &payload)
{
    if (payload.value(u"status"_s).toString() != u"ok") {
        const QString reason = payload.value(u"response"_s).toObject().value(u"reason"_s).toString();
        // Joining again would be refused the same way until a device leaves: the
        // channel says why and waits for the socket to come back.
        channel->setRefusal(lastingRefusal(reason));
        if (refusedForToken(reason))
            channel->m_tokenRefused = true;
        scheduleRejoin(channel);
        return;
    }
    channel->setRefusal({});
    m_reconnectBackoff.reset();
    channel->m_backoff.reset();
    channel->m_rejoin.stop();
    // The token may have been refreshed while the join was on its way.
    if (channel->m_token != accessToken()) {
        channel->m_token = accessToken();
        send(topicOf(channel->name()), u"access_token"_s, {{u"access_token"_s, channel->m_token}}, channel->m_joinRef);
    }
    channel->setHealth(FeedHealth::live);
    emit channel->joined();
    emit channelJoined();
}

void RealtimeClient::send(
    const QString &topic, const QString &event, const QJsonObject &payload, const QString &joinRef)
{
    const QString ref = QString::number(m_nextRef++);
    QJsonObject message{{u"topic"_s, topic}, {u"event"_s, event}, {u"payload"_s, payload}, {u"ref"_s, ref}};
    if (!joinRef.isEmpty())
        message.insert(u"join_ref"_s, joinRef);
    if (event == u"heartbeat")
        m_pendingHeartbeat = ref;
    m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void RealtimeClient::sendHeartbeat()
{
    // The last heartbeat never got its answer: the connection is dead even if the
    // socket has not noticed yet.
    if (!m_pendingHeartbeat.isEmpty()) {
        m_socket.abort();
        return;
    }
    send(u"phoenix"_s, u"heartbeat"_s, {});
}

void RealtimeClient::sendTokenToChannels()
{
    if (m_socket.state() != QAbstractSocket::ConnectedState)
        return;
    for (const QPointer<RealtimeChannel> &channel : std::as_const(m_channels)) {
        if (channel && channel->health() == FeedHealth::live) {
            channel->m_token = accessToken();
            send(topicOf(channel->name()), u"access_token"_s, {{u"access_token"_s, channel->m_token}},
                channel->m_joinRef);
        }
    }
}

void RealtimeClient::onMessage(const QString &text)
{
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString topic = message.value(u"topic"_s).toString();
    const QString event = message.value(u"event"_s).toString();
    const QJsonObject payload = message.value(u"payload"_s).toObject();
    if (topic == u"phoenix") {
        if (message.value(u"ref"_s).toString() == m_pendingHeartbeat)
            m_pendingHeartbeat.clear();
        return;
    }
    const auto found = std::find_if(m_channels.cbegin(), m_channels.cend(),
        [&](const QPointer<RealtimeChannel> &c) { return c && topicOf(c->name()) == topic; });
    if (found == m_channels.cend())
        return;
    RealtimeChannel *channel = *found;
    if (event == u"phx_reply" && message.value(u"ref"_s).toString() == channel->m_joinRef) {
        onJoinReply(channel, payload);
    } else if (event == u"postgres_changes") {
        const QJsonObject data = payload.value(u"data"_s).toObject();
        emit channel->changed(data.value(u"table"_s).toString(), data.value(u"type"_s).toString(),
            data.value(u"record"_s).toObject(), data.value(u"old_record"_s).toObject());
    } else if (event == u"system" && payload.value(u"status"_s).toString() == u"error") {
        // Said before the server closes a channel whose token ran out.
        if (refusedForToken(payload.value(u"message"_s).toString()))
            channel->m_tokenRefused = true;
    } else if (event == u"phx_close" || event == u"phx_error") {
        // The close of an earlier join of the channel is old news.
        const QString joinRef = message.value(u"join_ref"_s).toString();
        if (!joinRef.isEmpty() && joinRef != channel->m_joinRef)
            return;
        // A refused join is followed by phx_close: both lead to the same one re-join.
        scheduleRejoin(channel);
    }
}

} // namespace orvenna
