#include "screen_harness.h"
#include "server_process.h"

#include "core/connection/connection_providers.h"
#include "core/connection/server_choice.h"
#include "core/preferences/preference_providers.h"
#include "shell/connect_page_controller.h"
#include "shell/program.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

// A web server that is not Orvenna: every request gets a page that is not found.
class ForeignWebServer : public QTcpServer {
public:
    ForeignWebServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write("HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 9\r\n"
                                  "Connection: close\r\n\r\nNot found");
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost);
    }
};

// «Collega il server» as the desktop program opens it, with its preferences in a
// scratch file and what it connects to caught.
struct ConnectScreen {
    explicit ConnectScreen(const QString &preferencesFile, const OfferedServer &offered = {})
        : program(nullptr)
    {
        program.state().overrideWith(preferencesProvider,
            Provider<std::shared_ptr<Preferences>>(
                [preferencesFile](Ref) { return std::make_shared<Preferences>(preferencesFile); }));
        program.state().overrideWith(
            offeredServerProvider, Provider<OfferedServer>([offered](Ref) { return offered; }));
        program.state().overrideWith(serverConnectedProvider,
            Provider<std::function<void(const ServerChoice &)>>(
                [this](Ref) { return [this](const ServerChoice &server) { connected = server; }; }));
        window = program.load(u"MissingConfigurationApp"_s);
        if (window) {
            window->setGeometry(10, 10, 1280, 720);
            window->show();
        }
    }

    QQuickItem *item(const QString &name) const
    {
        return visualFind(window->contentItem(), [&name](QQuickItem *i) { return i->objectName() == name; });
    }
    ConnectPageController *controller() const { return window->findChild<ConnectPageController *>(); }
    void connectTo(const QString &address)
    {
        item(u"addressField"_s)->setProperty("text", address);
        QQuickItem *button = item(u"connectButton"_s);
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    }
    void screenshot(const QString &name)
    {
        for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
            program.state().set(themeModeProvider, mode);
            QTest::qWait(300);
            QVERIFY(window->grabWindow().save(qEnvironmentVariable("ORVENNA_SCREENSHOTS") + u'/' + name
                + (mode == ThemeMode::dark ? u"-dark.png"_s : u"-light.png"_s)));
        }
    }

    Program program;
    QQuickWindow *window = nullptr;
    std::optional<ServerChoice> connected;
};

} // namespace

class TestConnectScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void connectsOnlyToAnOrvennaServer_data();
    void connectsOnlyToAnOrvennaServer();
    void storedServerReopensAndReachesSignIn();
    void addressGivenAtStartIsCheckedAtOnce();
    void searchSaysWhenNoDaemonAnswers();

private:
    ServerProcess m_server;
    std::unique_ptr<ServerProcess> m_tlsServer;
    ForeignWebServer m_foreign;
    QTemporaryDir m_scratch;
};

void TestConnectScreen::initTestCase()
{
    QVERIFY(m_server.isRunning());
    const QString tls = QFINDTESTDATA("../integration/support/tls");
    m_tlsServer = std::make_unique<ServerProcess>(
        QStringList{u"--tls-cert"_s, tls + u"/cert.pem"_s, u"--tls-key"_s, tls + u"/key.pem"_s});
    QVERIFY(m_tlsServer->isRunning());
    QVERIFY(m_foreign.isListening());
    QDir().mkpath(qEnvironmentVariable("ORVENNA_SCREENSHOTS"));
}

void TestConnectScreen::connectsOnlyToAnOrvennaServer_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("connects");
    QTest::addColumn<QString>("refusal"); // a part of the message shown

    const QString server = m_server.baseUrl();
    QTest::newRow("running server") << server << true << QString();
    QTest::newRow("trailing slash") << server + u"/"_s << true << QString();
    QTest::newRow("spaces around") << u"  "_s + server + u" "_s << true << QString();
    QTest::newRow("nothing listening") << u"http://127.0.0.1:%1"_s.arg(freePort()) << false
                                       << u"Nessuna risposta da http://127.0.0.1:"_s;
    QTest::newRow("not orvenna") << u"http://127.0.0.1:%1"_s.arg(m_foreign.serverPort()) << false
                                 << u"non è un server Orvenna"_s;
    // A certificate this machine does not trust.
    QTest::newRow("tls refused") << u"https://localhost:%1"_s.arg(m_tlsServer->port()) << false << u"certificato TLS"_s;
    QTest::newRow("missing scheme") << server.section(u"://"_s, 1) << false << u"con http:// o https:// davanti"_s;
    QTest::newRow("empty") << u"  "_s << false << u"Scrivi l'indirizzo del server"_s;
}

// Only a server that describes itself as Orvenna is stored, with the key it gave; the
// others are refused in words that say why.
void TestConnectScreen::connectsOnlyToAnOrvennaServer()
{
    QFETCH(QString, address);
    QFETCH(bool, connects);
    QFETCH(QString, refusal);

    const QString preferences = m_scratch.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".ini"_s);
    ConnectScreen screen(preferences);
    QVERIFY(screen.window);
    QVERIFY(QTest::qWaitForWindowExposed(screen.window));
    screen.connectTo(address);
    QTRY_VERIFY_WITH_TIMEOUT(screen.connected || !screen.controller()->errorMessage().isEmpty(), 15000);
    const std::optional<ServerChoice> stored = storedServer(Preferences(preferences));
    if (!connects) {
        QVERIFY2(
            screen.controller()->errorMessage().contains(refusal), qPrintable(screen.controller()->errorMessage()));
        QVERIFY(!screen.connected);
        QVERIFY(!stored);
        if (QTest::currentDataTag() == "not orvenna"_L1)
            screen.screenshot(u"connect-refused"_s);
        return;
    }
    QVERIFY(screen.connected);
    QCOMPARE(screen.connected->url.toString(), m_server.baseUrl());
    QCOMPARE(screen.connected->publishableKey, m_server.publishableKey());
    QVERIFY(stored);
    QCOMPARE(stored->url, screen.connected->url);
    QCOMPARE(stored->publishableKey, m_server.publishableKey());
}

// Started again without arguments, the program takes the stored server before the one
// built in, and that server's sign-in page opens.
void TestConnectScreen::storedServerReopensAndReachesSignIn()
{
    const QString preferences = m_scratch.filePath(u"reopen.ini"_s);
    {
        ConnectScreen screen(preferences);
        QVERIFY(QTest::qWaitForWindowExposed(screen.window));
        screen.screenshot(u"connect"_s);
        screen.connectTo(m_server.baseUrl());
        QTRY_VERIFY_WITH_TIMEOUT(screen.connected, 15000);
    }
    const ServerChoice built{QUrl(u"http://127.0.0.1:1"_s), u"built-in"_s};
    const ServerChoice chosen = chooseServer({}, Preferences(preferences), built);
    QCOMPARE(chosen.url.toString(), m_server.baseUrl());
    QCOMPARE(chosen.publishableKey, m_server.publishableKey());
    // The command line wins over both.
    QCOMPARE(chooseServer({u"--server"_s, u"http://10.0.0.9:54321"_s}, Preferences(preferences), built).url.toString(),
        u"http://10.0.0.9:54321"_s);

    ScreenHarness program;
    QVERIFY(program.open(chosen.url.toString(), chosen.publishableKey));
    QVERIFY(program.waitForPage(u"authPage"_s));
}

// An address given on the command line is checked as the page opens, without a click.
void TestConnectScreen::addressGivenAtStartIsCheckedAtOnce()
{
    ConnectScreen screen(m_scratch.filePath(u"given.ini"_s), {QUrl(m_server.baseUrl()), true});
    QVERIFY(screen.window);
    QTRY_VERIFY_WITH_TIMEOUT(screen.connected, 15000);
    QCOMPARE(screen.connected->publishableKey, m_server.publishableKey());
}

// Without an mDNS daemon the search says so, and the address can still be typed.
void TestConnectScreen::searchSaysWhenNoDaemonAnswers()
{
    ConnectScreen screen(m_scratch.filePath(u"search.ini"_s));
    QVERIFY(QTest::qWaitForWindowExposed(screen.window));
    // The system bus Avahi would answer on is one that does not exist.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + m_scratch.filePath(u"no-bus"_s).toUtf8());
    screen.controller()->search();
    QTRY_VERIFY_WITH_TIMEOUT(!screen.controller()->searching(), 15000);
    qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    QVERIFY2(screen.controller()->searchMessage().contains(u"non è disponibile"_s),
        qPrintable(screen.controller()->searchMessage()));
    QCOMPARE(screen.controller()->found()->count(), 0);
    QVERIFY(screen.item(u"connectButton"_s)->isEnabled());
    screen.screenshot(u"connect-no-mdns"_s);
}

QTEST_MAIN(TestConnectScreen)
#include "tst_connect_screen.moc"
