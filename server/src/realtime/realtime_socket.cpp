#include "realtime/realtime_socket.h"

#include "realtime/realtime_users.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>
#include <chrono>

namespace orvenna::server {

using namespace Qt::StringLiterals;

namespace {

const QString topicPrefix = u"realtime:"_s;
const QString invalidToken = u"Invalid JWT: the access token is malformed, expired or not ours"_s;

// Clients match change ids against the ids of their join reply, so an id only has
// to be a stable number per binding (FNV-1a, kept small and positive).
qint64 bindingId(const QJsonObject &binding)
{
    quint32 hash = 2166136261u;
    for (const QString &key : {u"event"_s, u"schema"_s, u"table"_s, u"filter"_s}) {
        for (const char byte : (key + u'=' + binding.value(key).toString() + u';').toUtf8()) {
            hash ^= quint8(byte);
            hash *= 16777619u;
        }
    }
    return qint64(hash & 0x7ffffff);
}

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

} // namespace

RealtimeSocket::RealtimeSocket(ServerContext &context, RealtimeUsers &users,
    std::unique_ptr<WebSocketConnection> socket, PhoenixVersion version, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_users(users)
    , m_socket(std::move(socket))
    , m_version(version)
{
    m_socket->setMaxAllowedIncomingMessageSize(maxIncomingMessageBytes);
    m_socket->setMaxAllowedIncomingFrameSize(maxIncomingMessageBytes);
    connect(m_socket.get(), &WebSocketConnection::textMessageReceived, this, &RealtimeSocket::onTextMessage);
    connect(m_socket.get(), &WebSocketConnection::disconnected, this, [this] { emit closed(this); });
}

RealtimeSocket::~RealtimeSocket()
{
    m_users.update(this, {});
    m_socket->disconnect(this);
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
}

void RealtimeSocket::onTextMessage(const QString &frame)
{
    const std::optional<PhoenixMessage> message = decodePhoenix(frame, m_version);
    if (!message)
        return; // not a message at all; nothing sensible to answer

    if (message->topic == u"phoenix"_s) {
        if (message->event == u"heartbeat"_s)
            reply(*message, u"ok"_s, {});
        return;
    }
    if (message->event == u"phx_join"_s) {
        onJoin(*message);
        return;
    }
    const auto channel = m_channels.value(message->topic);
    if (!channel) {
        reply(*message, u"error"_s, {{u"reason"_s, u"unmatched topic"_s}});
        return;
    }
    if (message->event == u"phx_leave"_s)
        onLeave(*message);
    else if (message->event == u"access_token"_s)
        onAccessToken(*channel, *message);
    // Broadcast and presence are not offered; their messages are dropped.
}

void RealtimeSocket::onJoin(const PhoenixMessage &message)
{
    const auto refuse = [&](const QString &reason) {
        reply(message, u"error"_s, {{u"reason"_s, reason}});
        send({message.joinRef.isNull() ? message.ref : message.joinRef, QJsonValue::Null, message.topic, u"phx_close"_s,
            {}});
    };
    if (!message.topic.startsWith(topicPrefix) || message.topic.size() == topicPrefix.size())
        return refuse(u"unmatched topic"_s);
    // A second join of a topic replaces the first, as a rejoin after a network blip does.
    if (m_channels.remove(message.topic))
        noteUsers();
    if (!m_joins.take({}))
        return refuse(u"Too many joins on one connection: at most %1 at once, then one every %2 s"_s.arg(joinBurst).arg(
            joinIntervalSeconds));
    if (m_channels.size() >= maxChannels)
        return refuse(u"Too many channels on one connection: at most %1"_s.arg(maxChannels));

    const TokenOutcome token = identify(message.payload.value(u"access_token"_s));
    if (!token.valid)
        return refuse(token.refusal);
    QString reason;
    const std::optional<QList<Binding>> bindings
        = parseBindings(message.payload.value(u"config"_s).toObject().value(u"postgres_changes"_s), &reason);
    if (!bindings)
        return refuse(reason);
    qsizetype held = 0;
    for (const auto &channel : std::as_const(m_channels))
        held += channel->bindings.size();
    if (held + bindings->size() > maxBindingsPerSocket)
        return refuse(u"Too many postgres_changes bindings on one connection: at most %1"_s.arg(maxBindingsPerSocket));
    if (const QString refusal = refusalForUser(token, bindings->size()); !refusal.isEmpty())
        return refuse(refusal);

    auto channel = std::make_shared<Channel>();
    channel->topic = message.topic;
    channel->joinRef = message.joinRef.isNull() ? message.ref : message.joinRef;
    channel->bindings = *bindings;
    applyToken(*channel, token);
    m_channels.insert(message.topic, channel);
    noteUsers();

    QJsonArray replied;
    for (const Binding &binding : std::as_const(channel->bindings)) {
        QJsonObject entry = binding.asSent;
        entry.insert(u"id"_s, binding.id);
        replied.append(entry);
    }
    reply(message, u"ok"_s, {{u"postgres_changes"_s, replied}});
    if (!channel->bindings.isEmpty()) {
        send({QJsonValue::Null, QJsonValue::Null, message.topic, u"system"_s,
            QJsonObject{{u"channel"_s, message.topic.mid(topicPrefix.size())}, {u"extension"_s, u"postgres_changes"_s},
                {u"message"_s, u"Subscribed to PostgreSQL"_s}, {u"status"_s, u"ok"_s}}});
    }
}

std::optional<QList<RealtimeSocket::Binding>> RealtimeSocket::parseBindings(
    const QJsonValue &config, QString *reason) const
{
    QList<Binding> bindings;
    if (config.isUndefined() || config.isNull())
        return bindings;
    if (!config.isArray()) {
        *reason = u"postgres_changes must be a list of bindings"_s;
        return std::nullopt;
    }
    if (config.toArray().size() > maxBindingsPerChannel) {
        *reason = u"Too many postgres_changes bindings in one channel: at most %1"_s.arg(maxBindingsPerChannel);
        return std::nullopt;
    }
    for (const QJsonValue &value : config.toArray()) {
        const QJsonObject sent = value.toObject();
        const QString event = sent.value(u"event"_s).toString().toUpper();
        const QString table = sent.value(u"table"_s).toString();
        const QJsonValue filterText = sent.value(u"filter"_s);
        *reason
            = u"Unable to subscribe to changes with given parameters: event %1, schema %2, table %3, filter %4"_s.arg(
                sent.value(u"event"_s).toString(), sent.value(u"schema"_s).toString(), table, filterText.toString());

        Binding binding;
        for (const QString &key : {u"event"_s, u"schema"_s, u"table"_s, u"filter"_s}) {
            if (sent.contains(key))
                binding.asSent.insert(key, sent.value(key));
        }
        binding.id = bindingId(binding.asSent);
        binding.event = event;
        if (!QStringList{u"*"_s, u"INSERT"_s, u"UPDATE"_s, u"DELETE"_s}.contains(event)
            || sent.value(u"schema"_s).toString() != u"public"_s)
            return std::nullopt;
        const TableSchema *schema = nullptr;
        if (table != u"*"_s && !table.isEmpty()) {
            schema = m_context.schema.table(table);
            if (!schema)
                return std::nullopt;
            binding.table = table;
        }
        if (!filterText.isUndefined() && !filterText.isNull()) {
            if (!filterText.isString() || !schema)
                return std::nullopt;
            QString problem;
            binding.filter = PostgresChangesFilter::parse(filterText.toString(), *schema, &problem);
            if (!binding.filter) {
                if (!problem.isEmpty())
                    *reason += u": "_s + problem;
                return std::nullopt;
            }
        }
        bindings.append(binding);
    }
    reason->clear();
    return bindings;
}

RealtimeSocket::TokenOutcome RealtimeSocket::identify(const QJsonValue &token) const
{
    // No token, or the publishable key, is nobody: a valid join that sees no rows.
    if (token.isUndefined() || token.isNull()
        || (token.isString() && (token.toString().isEmpty() || token.toString() == m_context.settings.publishableKey)))
        return {.valid = true};
    if (!token.isString())
        return {.refusal = invalidToken};
    const CallerOutcome outcome = identifyToken(token.toString().toUtf8(), m_context);
    switch (outcome.problem) {
    case CallerProblem::badToken:
        return {.refusal = invalidToken};
    case CallerProblem::sessionEnded:
        return {.refusal = u"Invalid JWT: the session of this token has ended"_s};
    case CallerProblem::none:
        break;
    }
    return {.valid = true, .caller = outcome.caller, .expiresAt = outcome.expiresAt};
}

QString RealtimeSocket::refusalForUser(const TokenOutcome &token, qsizetype addedBindings)
{
    if (!token.caller.signedIn())
        return {};
    return m_users.refusal(this, token.caller.userId, int(addedBindings));
}

void RealtimeSocket::applyToken(Channel &channel, const TokenOutcome &token)
{
    channel.caller = token.caller;
    channel.expiresAt = token.expiresAt;
    if (!token.caller.signedIn()) {
        if (channel.expiry)
            channel.expiry->stop();
        return;
    }
    if (!channel.expiry) {
        channel.expiry = new QTimer(this);
        channel.expiry->setSingleShot(true);
        connect(channel.expiry, &QTimer::timeout, this, [this, topic = channel.topic] { onExpiryTimer(topic); });
    }
    // Long-lived tokens are re-checked daily rather than overflowing the timer.
    const qint64 seconds = std::clamp<qint64>(token.expiresAt - nowSeconds(), 0, 24 * 3600);
    channel.expiry->start(std::chrono::milliseconds(seconds * 1000 + 500));
}

void RealtimeSocket::onExpiryTimer(const QString &topic)
{
    const auto channel = m_channels.value(topic);
    if (!channel)
        return;
    if (channel->expiresAt > nowSeconds()) {
        applyToken(*channel, {.valid = true, .caller = channel->caller, .expiresAt = channel->expiresAt});
        return;
    }
    closeChannel(topic, u"Token has expired"_s);
}

void RealtimeSocket::onAccessToken(Channel &channel, const PhoenixMessage &message)
{
    const TokenOutcome token = identify(message.payload.value(u"access_token"_s));
    if (!token.valid)
        return closeChannel(channel.topic, token.refusal);
    // The channel's bindings count for its user already; a new user takes them on.
    const bool sameUser = token.caller.userId == channel.caller.userId;
    if (const QString refusal = refusalForUser(token, sameUser ? 0 : channel.bindings.size()); !refusal.isEmpty())
        return closeChannel(channel.topic, refusal);
    applyToken(channel, token);
    noteUsers();
}

void RealtimeSocket::closeChannel(const QString &topic, const QString &reason)
{
    const auto channel = m_channels.take(topic);
    if (!channel)
        return;
    noteUsers();
    send({QJsonValue::Null, QJsonValue::Null, topic, u"system"_s,
        QJsonObject{{u"channel"_s, topic.mid(topicPrefix.size())}, {u"extension"_s, u"system"_s},
            {u"message"_s, reason}, {u"status"_s, u"error"_s}}});
    send({channel->joinRef, QJsonValue::Null, topic, u"phx_close"_s, {}});
}

void RealtimeSocket::onLeave(const PhoenixMessage &message)
{
    m_channels.remove(message.topic);
    noteUsers();
    reply(message, u"ok"_s, {});
}

void RealtimeSocket::noteUsers()
{
    QHash<QString, int> bindingsByUser;
    for (const auto &channel : std::as_const(m_channels)) {
        if (channel->caller.signedIn())
            bindingsByUser[channel->caller.userId] += int(channel->bindings.size());
    }
    m_users.update(this, bindingsByUser);
}

void RealtimeSocket::closeEndedChannels()
{
    const qint64 now = nowSeconds();
    QStringList ended;
    for (const auto &channel : std::as_const(m_channels)) {
        const Caller &caller = channel->caller;
        if (caller.signedIn() && channel->expiresAt > now
            && !m_context.sessions.isLive(caller.sessionId, caller.userId))
            ended.append(channel->topic);
    }
    for (const QString &topic : std::as_const(ended))
        closeChannel(topic, u"Session has ended"_s);
}

bool RealtimeSocket::enqueue(const std::shared_ptr<ChangeDelivery> &delivery)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return false;
    if (qsizetype(m_waiting.size()) >= maxWaitingChanges) {
        qWarning("orvenna-server: a realtime connection fell %lld changes behind and is closed",
            qlonglong(maxWaitingChanges));
        m_socket->abort(); // what waits is let go of with takeWaiting()
        return false;
    }
    m_waiting.push_back(delivery);
    return m_waiting.size() == 1;
}

bool RealtimeSocket::hasWaiting() const
{
    return !m_waiting.empty() && m_socket->state() == QAbstractSocket::ConnectedState;
}

int RealtimeSocket::deliverSome(int budget)
{
    int spent = 0;
    while (spent < budget && hasWaiting()) {
        const std::shared_ptr<ChangeDelivery> delivery = std::move(m_waiting.front());
        m_waiting.pop_front();
        spent += deliver(*delivery);
    }
    return spent;
}

int RealtimeSocket::deliver(ChangeDelivery &delivery)
{
    constexpr int messageCost = 4; // encoding and writing a message, against one comparison
    const RowChange &change = delivery.change;
    const bool isDelete = change.type == u"DELETE"_s;
    // A deleted row is judged by what it was, every other change by what it became.
    const QJsonObject &judged = isDelete ? change.oldRecord : change.record;
    RecordValues values(judged);
    const qint64 now = nowSeconds();

    int spent = 1;
    QStringList ended;
    for (const auto &channel : std::as_const(m_channels)) {
        ++spent;
        if (!channel->caller.signedIn() || channel->expiresAt <= now)
            continue;
        const Caller &caller = channel->caller;
        // Who may not read the row costs no filter work, however many bindings they hold.
        if (!delivery.readers.contains(caller))
            continue;
        if (!m_context.sessions.isLive(caller.sessionId, caller.userId)) {
            ended.append(channel->topic);
            continue;
        }
        QJsonArray ids;
        for (const Binding &binding : std::as_const(channel->bindings)) {
            ++spent;
            if ((binding.event == u"*"_s || binding.event == change.type)
                && (binding.table.isEmpty() || binding.table == change.table)
                && (!binding.filter || binding.filter->matches(values)) && !ids.contains(binding.id))
                ids.append(binding.id);
        }
        if (ids.isEmpty())
            continue;

        QJsonObject data = delivery.data;
        if (change.type == u"UPDATE"_s) {
            // The full row before is shown only to whoever could read it then.
            data.insert(
                u"old_record"_s, delivery.oldReaders.contains(caller) ? change.oldRecord : delivery.oldPrimaryKey);
        } else if (isDelete) {
            data.insert(u"old_record"_s, delivery.oldPrimaryKey);
        }
        send({QJsonValue::Null, QJsonValue::Null, channel->topic, u"postgres_changes"_s,
            QJsonObject{{u"ids"_s, ids}, {u"data"_s, data}}});
        spent += messageCost;
    }
    for (const QString &topic : std::as_const(ended))
        closeChannel(topic, u"Session has ended"_s);
    return spent;
}

void RealtimeSocket::reply(const PhoenixMessage &to, const QString &status, const QJsonObject &response)
{
    send({to.joinRef, to.ref, to.topic, u"phx_reply"_s, QJsonObject{{u"status"_s, status}, {u"response"_s, response}}});
}

void RealtimeSocket::send(const PhoenixMessage &message)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    m_socket->sendTextMessage(encodePhoenix(message, m_version));
    if (m_socket->bytesToWrite() > maxPendingOutgoingBytes)
        m_socket->abort();
}

} // namespace orvenna::server
