// The functions that make accounts, restaurants and members, and who may call which.
#include "function_calls.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

class TestAccountFunctions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void registration_data();
    void registration();
    void joining_data();
    void joining();
    void roleRules_data();
    void roleRules();
    void createRestaurantForSignedInUser();
    void revokeAndDeleteAccount();

private:
    std::unique_ptr<ServerProcess> m_server;
};

void TestAccountFunctions::initTestCase()
{
    m_server = std::make_unique<ServerProcess>(QStringList{u"--email-confirmation"_s, u"off"_s});
    QVERIFY(m_server->isRunning());
}

void TestAccountFunctions::registration_data()
{
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    const QString taken = uniqueEmail();
    const QJsonObject valid{{u"restaurant_name"_s, u"Da Mario"_s}, {u"owner_name"_s, u"Mario"_s}, {u"email"_s, taken},
        {u"password"_s, u"Password123!"_s}};
    QTest::newRow("new owner") << valid << 201 << QString();
    QJsonObject sameAddress = valid;
    sameAddress.insert(u"email"_s, u"  "_s + taken.toUpper() + u" "_s);
    sameAddress.insert(u"password"_s, u"Different123!"_s);
    QTest::newRow("taken address, any password") << sameAddress << 409 << u"REGISTRATION_FAILED"_s;
    QJsonObject shortPassword = valid;
    shortPassword.insert(u"email"_s, uniqueEmail());
    shortPassword.insert(u"password"_s, u"corta"_s);
    QTest::newRow("short password") << shortPassword << 422 << u"VALIDATION_ERROR"_s;
    QJsonObject noName = valid;
    noName.insert(u"email"_s, uniqueEmail());
    noName.insert(u"restaurant_name"_s, u"   "_s);
    QTest::newRow("blank restaurant name") << noName << 422 << u"VALIDATION_ERROR"_s;
}

void TestAccountFunctions::registration()
{
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    const TestReply reply = callFunction(*m_server, u"register-restaurant"_s, body);
    QCOMPARE(reply.status, status);
    QCOMPARE(errorCode(reply), code);
    if (status == 201) {
        const QJsonObject result = reply.json().object();
        QCOMPARE(result.value(u"requires_email_verification"_s), QJsonValue(false));
        QVERIFY(QRegularExpression(u"^RIST-[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}$"_s)
                    .match(result.value(u"join_code"_s).toString())
                    .hasMatch());
    }
}

void TestAccountFunctions::joining_data()
{
    QTest::addColumn<QString>("joinCode");
    QTest::addColumn<QString>("invitation");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    QTest::newRow("valid, lower-case join code") << u"own"_s << u"fresh"_s << 200 << QString();
    QTest::newRow("unknown restaurant") << u"RIST-ZZZZ-ZZZZ"_s << u"fresh"_s << 404 << u"RESTAURANT_NOT_FOUND"_s;
    QTest::newRow("no invitation") << u"own"_s << QString() << 403 << u"INVITATION_REQUIRED"_s;
    QTest::newRow("used invitation") << u"own"_s << u"used"_s << 403 << u"INVITATION_INVALID"_s;
    QTest::newRow("another restaurant's invitation") << u"own"_s << u"foreign"_s << 403 << u"INVITATION_INVALID"_s;
}

void TestAccountFunctions::joining()
{
    QFETCH(QString, joinCode);
    QFETCH(QString, invitation);
    QFETCH(int, status);
    QFETCH(QString, code);

    const Owner owner = registerOwner(*m_server);
    const Owner other = registerOwner(*m_server);
    const auto invite = [&](const Owner &who) {
        return callFunction(*m_server, u"create-invitation"_s,
            {{u"restaurant_id"_s, who.restaurantId}, {u"role"_s, u"kitchen"_s}, {u"max_uses"_s, 1}}, who.token)
            .json()
            .object()
            .value(u"invitation_code"_s)
            .toString();
    };
    QString invitationCode;
    if (invitation == u"fresh")
        invitationCode = invite(owner);
    else if (invitation == u"foreign")
        invitationCode = invite(other);
    else if (invitation == u"used") {
        invitationCode = invite(owner);
        joinAs(*m_server, owner, u"kitchen"_s); // uses another code, so make this one used too:
        callFunction(*m_server, u"join-restaurant"_s,
            {{u"join_code"_s, owner.joinCode}, {u"invitation_code"_s, invitationCode}, {u"device_name"_s, u"x"_s},
                {u"platform"_s, u"windows"_s}, {u"email"_s, uniqueEmail()}, {u"password"_s, u"Password123!"_s}});
    }
    QJsonObject body{{u"join_code"_s, joinCode == u"own" ? u"  "_s + owner.joinCode.toLower() : joinCode},
        {u"device_name"_s, u"windows - dispositivo"_s}, {u"platform"_s, u"windows"_s}, {u"email"_s, uniqueEmail()},
        {u"password"_s, u"Password123!"_s}};
    if (!invitationCode.isEmpty())
        body.insert(u"invitation_code"_s, invitationCode);
    const TestReply reply = callFunction(*m_server, u"join-restaurant"_s, body);
    QCOMPARE(reply.status, status);
    QCOMPARE(errorCode(reply), code);
    if (status == 200) {
        QCOMPARE(reply.json().object().value(u"role"_s).toString(), u"kitchen"_s);
        const TestReply devices
            = sendRequest(*m_server, "GET", u"/rest/v1/devices?select=device_name,platform"_s, {}, owner.token);
        QCOMPARE(devices.json().array().size(), 1);
        QCOMPARE(devices.json().array().first().toObject().value(u"platform"_s).toString(), u"windows"_s);
    }
}

void TestAccountFunctions::roleRules_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("function");
    QTest::addColumn<int>("status");

    QTest::newRow("kitchen cannot invite") << u"kitchen"_s << u"create-invitation"_s << 403;
    QTest::newRow("dining room cannot invite") << u"dining_room"_s << u"create-invitation"_s << 403;
    QTest::newRow("admin invites") << u"admin"_s << u"create-invitation"_s << 201;
    QTest::newRow("dining room cannot cancel") << u"dining_room"_s << u"cancel-order"_s << 403;
    QTest::newRow("kitchen cannot revoke") << u"kitchen"_s << u"revoke-member"_s << 403;
    QTest::newRow("admin cannot revoke") << u"admin"_s << u"revoke-member"_s << 403;
    QTest::newRow("kitchen cannot order") << u"kitchen"_s << u"create-order"_s << 403;
    QTest::newRow("outsider cannot order") << u"outsider"_s << u"create-order"_s << 403;
}

void TestAccountFunctions::roleRules()
{
    QFETCH(QString, role);
    QFETCH(QString, function);
    QFETCH(int, status);

    const Owner owner = registerOwner(*m_server);
    const QByteArray token = role == u"outsider" ? registerOwner(*m_server).token : joinAs(*m_server, owner, role);
    const QJsonObject body{{u"restaurant_id"_s, owner.restaurantId}, {u"role"_s, u"kitchen"_s},
        {u"order_id"_s, newId()}, {u"member_id"_s, newId()}, {u"table_id"_s, newId()}, {u"items"_s, QJsonArray()},
        {u"idempotency_key"_s, u"k"_s}};
    const TestReply reply = callFunction(*m_server, function, body, token);
    QCOMPARE(reply.status, status);
    if (status == 403)
        QCOMPARE(errorCode(reply), u"FORBIDDEN"_s);
}

void TestAccountFunctions::createRestaurantForSignedInUser()
{
    // A member who left (revoked) works nowhere and may open a restaurant of their own.
    const Owner owner = registerOwner(*m_server);
    const QByteArray waiter = joinAs(*m_server, owner, u"dining_room"_s);
    const QJsonObject body{{u"restaurant_name"_s, u" Trattoria Nuova "_s}, {u"owner_name"_s, u"Anna"_s}};
    QCOMPARE(errorCode(callFunction(*m_server, u"create-restaurant"_s, body, waiter)), u"ALREADY_MEMBER"_s);

    const TestReply members = sendRequest(
        *m_server, "GET", u"/rest/v1/restaurant_members?select=id&role=eq.dining_room"_s, {}, owner.token);
    callFunction(*m_server, u"revoke-member"_s,
        {{u"restaurant_id"_s, owner.restaurantId},
            {u"member_id"_s, members.json().array().first().toObject().value(u"id"_s).toString()}},
        owner.token);
    const TestReply created = callFunction(*m_server, u"create-restaurant"_s, body, waiter);
    QCOMPARE(created.status, 201);
    const TestReply mine
        = sendRequest(*m_server, "GET", u"/rest/v1/restaurant_members?select=role,restaurants(name)"_s, {}, waiter);
    const QJsonArray rows = mine.json().array();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().toObject().value(u"role"_s).toString(), u"owner"_s);
    QCOMPARE(
        rows.first().toObject().value(u"restaurants"_s).toObject().value(u"name"_s).toString(), u"Trattoria Nuova"_s);
    QCOMPARE(callFunction(*m_server, u"create-restaurant"_s, body, {}).status, 401);
}

void TestAccountFunctions::revokeAndDeleteAccount()
{
    const Owner owner = registerOwner(*m_server);
    const QByteArray waiter = joinAs(*m_server, owner, u"dining_room"_s);
    const QJsonObject none;
    QCOMPARE(errorCode(callFunction(*m_server, u"delete-account"_s, none, owner.token)), u"OWNER_HAS_MEMBERS"_s);

    const TestReply members
        = sendRequest(*m_server, "GET", u"/rest/v1/restaurant_members?select=id,role"_s, {}, owner.token);
    QString waiterMembership;
    QString ownerMembership;
    for (const QJsonValue &m : members.json().array())
        (m.toObject().value(u"role"_s).toString() == u"owner" ? ownerMembership : waiterMembership)
            = m.toObject().value(u"id"_s).toString();
    const auto revoke = [&](const QString &member) {
        return callFunction(*m_server, u"revoke-member"_s,
            {{u"restaurant_id"_s, owner.restaurantId}, {u"member_id"_s, member}}, owner.token);
    };
    QCOMPARE(revoke(ownerMembership).status, 403);
    QCOMPARE(revoke(waiterMembership).status, 200);
    // The revoked waiter no longer sees the restaurant.
    QCOMPARE(sendRequest(*m_server, "GET", u"/rest/v1/restaurants?select=id"_s, {}, waiter).json().array().size(), 0);

    QCOMPARE(callFunction(*m_server, u"delete-account"_s, none, owner.token).status, 200);
    QCOMPARE(
        sendRequest(*m_server, "GET", u"/rest/v1/restaurants?select=id"_s, {}, owner.token).json().array().size(), 0);
}

QTEST_GUILESS_MAIN(TestAccountFunctions)
#include "tst_functions_accounts.moc"
