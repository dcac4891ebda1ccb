#include "core/preferences/preference_providers.h"
#include "shared/ui/system_color_scheme.h"
#include "shared/ui/theme_palette.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

using namespace orvenna;
using namespace Qt::StringLiterals;

namespace {

const QString kAppearance = u"org.freedesktop.appearance"_s;
const QString kColorScheme = u"color-scheme"_s;

// The desktop's settings portal as the desktop offers it on the session bus, holding
// one colour scheme.
class FakeSettingsPortal : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    explicit FakeSettingsPortal(QObject *owner)
        : QDBusAbstractAdaptor(owner)
    {
    }

    uint scheme = 0;

    void switchTo(uint next, const QString &group = kAppearance, const QString &key = kColorScheme)
    {
        if (group == kAppearance && key == kColorScheme)
            scheme = next;
        emit SettingChanged(group, key, QDBusVariant(QVariant::fromValue(next)));
    }

public slots:
    QDBusVariant Read(const QString &group, const QString &key)
    {
        Q_UNUSED(group)
        Q_UNUSED(key)
        // The portal wraps the value in a second variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme))));
    }

signals:
    void SettingChanged(const QString &group, const QString &key, const QDBusVariant &value);
};

} // namespace

// Following the desktop's light or dark preference, against a portal on a private
// session bus (the test runs under dbus-run-session).
class TestSystemColorScheme : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void readsThePreferenceAtStart_data();
    void readsThePreferenceAtStart();
    void followsChangesWhileRunning();
    void onlySystemModeFollowsTheDesktop();

private:
    QDBusConnection m_portalBus{u"unset"_s};
    QObject m_portalObject;
    FakeSettingsPortal *m_portal = nullptr;
};

void TestSystemColorScheme::initTestCase()
{
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "no session bus: run under dbus-run-session");
    // The portal speaks from a connection of its own, as the desktop's would.
    m_portalBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"portal"_s);
    m_portal = new FakeSettingsPortal(&m_portalObject);
    QVERIFY(m_portalBus.registerObject(u"/org/freedesktop/portal/desktop"_s, &m_portalObject));
    QVERIFY(m_portalBus.registerService(u"org.freedesktop.portal.Desktop"_s));
}

void TestSystemColorScheme::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(u"portal"_s);
}

void TestSystemColorScheme::readsThePreferenceAtStart_data()
{
    QTest::addColumn<uint>("scheme");
    QTest::addColumn<bool>("dark");
    QTest::newRow("prefers dark") << 1u << true;
    QTest::newRow("prefers light") << 2u << false;
    QTest::newRow("no preference") << 0u << false;
}

void TestSystemColorScheme::readsThePreferenceAtStart()
{
    QFETCH(uint, scheme);
    QFETCH(bool, dark);
    m_portal->scheme = scheme;
    // Whatever was there before the answer: start from the other side and wait for it.
    SystemColorScheme system;
    QSignalSpy answered(&system, &SystemColorScheme::changed);
    if (dark)
        QTRY_VERIFY(system.prefersDark());
    else
        QVERIFY(!answered.wait(500));
    QCOMPARE(system.prefersDark(), dark);
}

void TestSystemColorScheme::followsChangesWhileRunning()
{
    m_portal->scheme = 2;
    SystemColorScheme system;
    QSignalSpy changed(&system, &SystemColorScheme::changed);
    m_portal->switchTo(1);
    QTRY_VERIFY(system.prefersDark());
    // Another setting of the desktop changes nothing here.
    m_portal->switchTo(2, kAppearance, u"accent-color"_s);
    m_portal->switchTo(2);
    QTRY_VERIFY(!system.prefersDark());
    QCOMPARE(changed.size(), 2);
}

void TestSystemColorScheme::onlySystemModeFollowsTheDesktop()
{
    m_portal->scheme = 1;
    ProviderContainer state;
    state.set(themeModeProvider, ThemeMode::system);
    ThemePalette theme(state);
    QTRY_VERIFY(theme.dark());
    state.set(themeModeProvider, ThemeMode::light);
    QVERIFY(!theme.dark());
    m_portal->switchTo(2);
    state.set(themeModeProvider, ThemeMode::system);
    QTRY_VERIFY(!theme.dark());
    m_portal->switchTo(1);
    QTRY_VERIFY(theme.dark());
}

QTEST_GUILESS_MAIN(TestSystemColorScheme)
#include "tst_system_color_scheme.moc"
