#include "auth/redirect_allow_list.h"
#include "auth/user_accounts.h"

#include <QTest>

using namespace Qt::StringLiterals;
using orvenna::server::looksLikeEmail;
using orvenna::server::redirectAllowed;

// The two kinds of address the auth service takes from strangers and hands on: where a
// sign-in may send its tokens, and where an e-mail may go.
class TestAuthAddresses : public QObject {
    Q_OBJECT

private slots:
    void redirects_data();
    void redirects();
    void emailAddresses_data();
    void emailAddresses();
};

void TestAuthAddresses::redirects_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("allowed");

    // Exact entries: the same address, whatever query or fragment follows.
    QTest::newRow("app callback") << u"io.supabase.orvenna://login-callback"_s << true;
    QTest::newRow("app callback with query") << u"io.supabase.orvenna://login-callback?next=1#x"_s << true;
    QTest::newRow("app callback, other path") << u"io.supabase.orvenna://login-callback/more"_s << false;
    QTest::newRow("app callback, other host") << u"io.supabase.orvenna://login-callbackx"_s << false;
    QTest::newRow("exact web page") << u"https://orvenna.example/welcome"_s << true;
    QTest::newRow("exact web page, default port written") << u"https://orvenna.example:443/welcome"_s << true;
    QTest::newRow("exact web page, longer path") << u"https://orvenna.example/welcome/evil"_s << false;
    QTest::newRow("exact web page over http") << u"http://orvenna.example/welcome"_s << false;

    // A wildcard entry: any path under it, on exactly its scheme, host and port.
    QTest::newRow("wildcard, root") << u"http://127.0.0.1:3000/"_s << true;
    QTest::newRow("wildcard, no path") << u"http://127.0.0.1:3000"_s << true;
    QTest::newRow("wildcard, deep path") << u"http://127.0.0.1:3000/auth/done?x=1"_s << true;
    QTest::newRow("wildcard, host upper case") << u"HTTP://LOCALHOST:8080/x"_s << true;
    QTest::newRow("wildcard, longer port") << u"http://127.0.0.1:30001/"_s << false;
    QTest::newRow("wildcard, other port") << u"http://127.0.0.1:3001/"_s << false;
    QTest::newRow("wildcard, user info naming another host") << u"http://127.0.0.1:3000@evil.example/"_s << false;
    QTest::newRow("wildcard, user info") << u"http://user:pw@127.0.0.1:3000/"_s << false;
    QTest::newRow("wildcard, empty user info") << u"http://@127.0.0.1:3000/"_s << false;
    QTest::newRow("wildcard, host with suffix") << u"http://127.0.0.1.evil.example:3000/"_s << false;
    QTest::newRow("wildcard, other scheme") << u"https://127.0.0.1:3000/"_s << false;
    QTest::newRow("wildcard, backslash") << u"http://127.0.0.1:3000\\@evil.example/"_s << false;
    QTest::newRow("wildcard, space") << u"http://127.0.0.1:3000/ x"_s << false;
    QTest::newRow("wildcard, control character") << u"http://127.0.0.1:3000/\tx"_s << false;
    QTest::newRow("prefix path") << u"https://shop.example/app/orders"_s << true;
    QTest::newRow("prefix path left by dot segments") << u"https://shop.example/app/../admin"_s << false;
    QTest::newRow("prefix path left by encoded dots") << u"https://shop.example/app/%2e%2e/admin"_s << false;
    QTest::newRow("outside the prefix path") << u"https://shop.example/admin"_s << false;
    QTest::newRow("wildcard in the host never matches") << u"https://a.any.example/"_s << false;

    QTest::newRow("not an address") << u"::::"_s << false;
    QTest::newRow("relative") << u"/welcome"_s << false;
    QTest::newRow("protocol-relative") << u"//127.0.0.1:3000/"_s << false;
}

void TestAuthAddresses::redirects()
{
    QFETCH(QString, target);
    QFETCH(bool, allowed);
    const QStringList allowList{u"io.supabase.orvenna://login-callback"_s, u"https://orvenna.example/welcome"_s,
        u"http://127.0.0.1:3000*"_s, u"http://localhost:8080/*"_s, u"https://shop.example/app*"_s,
        u"https://*.any.example/*"_s};
    QCOMPARE(redirectAllowed(target, allowList), allowed);
    // An empty list allows nothing at all.
    QVERIFY(!redirectAllowed(target, {}));
}

void TestAuthAddresses::emailAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");

    QTest::newRow("plain") << u"mario.rossi@example.com"_s << true;
    QTest::newRow("plus tag") << u"mario+orders@example.co.uk"_s << true;
    QTest::newRow("digits and hyphens") << u"a-1@mail-2.example"_s << true;
    QTest::newRow("local part of 64") << QString(64, u'a') + u"@example.com"_s << true;

    QTest::newRow("NUL in the local part") << u"a\u0000b@example.com"_s << false;
    QTest::newRow("NUL after the domain") << u"a@example.com\u0000evil"_s << false;
    QTest::newRow("angle brackets") << u"a@example.com>,<b@evil.example"_s << false;
    QTest::newRow("comma list") << u"a@example.com,b@evil.example"_s << false;
    QTest::newRow("semicolon") << u"a;b@example.com"_s << false;
    QTest::newRow("quoted local part") << u"\"a b\"@example.com"_s << false;
    QTest::newRow("quote in the domain") << u"a@exa\"mple.com"_s << false;
    QTest::newRow("line break") << u"a@example.com\r\nRCPT TO:<b@evil.example>"_s << false;
    QTest::newRow("trailing newline") << u"a@example.com\n"_s << false;
    QTest::newRow("percent routing") << u"a%evil.example@example.com"_s << false;
    QTest::newRow("space") << u"a b@example.com"_s << false;
    QTest::newRow("non-ASCII") << u"mària@example.com"_s << false;
    QTest::newRow("two at signs") << u"a@b@example.com"_s << false;
    QTest::newRow("no local part") << u"@example.com"_s << false;
    QTest::newRow("dot first") << u".a@example.com"_s << false;
    QTest::newRow("two dots") << u"a..b@example.com"_s << false;
    QTest::newRow("single label domain") << u"a@localhost"_s << false;
    QTest::newRow("domain ends in a dot") << u"a@example.com."_s << false;
    QTest::newRow("empty label") << u"a@example..com"_s << false;
    QTest::newRow("label starts with hyphen") << u"a@-example.com"_s << false;
    QTest::newRow("address literal") << u"a@[127.0.0.1]"_s << false;
    QTest::newRow("local part of 65") << QString(65, u'a') + u"@example.com"_s << false;
    QTest::newRow("label of 64") << u"a@"_s + QString(64, u'b') + u".com"_s << false;
    QTest::newRow("longer than 254") << u"a@"_s + QString(62, u'b') + u"."_s + QString(62, u'c') + u"."_s
            + QString(62, u'd') + u"."_s + QString(62, u'e')
            + u".com"_s << false;
}

void TestAuthAddresses::emailAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(looksLikeEmail(address), valid);
}

QTEST_GUILESS_MAIN(TestAuthAddresses)
#include "tst_auth_addresses.moc"
