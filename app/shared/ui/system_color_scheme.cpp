#include "shared/ui/system_color_scheme.h"

#ifdef Q_OS_WIN
#include <QSettings>
#include <QTimer>
#else
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#endif

namespace orvenna {

using namespace Qt::StringLiterals;

namespace {

#ifdef Q_OS_WIN
// Windows says nothing when the user switches; reading the value this often is cheap.
constexpr int kRegistryPollMs = 2000;

bool registryPrefersDark()
{
    const QSettings personalize(
        u"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"_s,
        QSettings::NativeFormat);
    return personalize.value(u"AppsUseLightTheme"_s, 1).toInt() == 0;
}
#else
const QString kPortalService = u"org.freedesktop.portal.Desktop"_s;
const QString kPortalPath = u"/org/freedesktop/portal/desktop"_s;
const QString kSettingsInterface = u"org.freedesktop.portal.Settings"_s;
const QString kAppearance = u"org.freedesktop.appearance"_s;
const QString kColorScheme = u"color-scheme"_s;
// The portal's values: 0 no preference, 1 prefer dark, 2 prefer light.
constexpr uint kPreferDark = 1;

// The portal's Read wraps the value in one variant more than SettingChanged does.
QVariant unwrapped(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}
#endif

} // namespace

SystemColorScheme::SystemColorScheme(QObject *parent)
    : QObject(parent)
{
#ifdef Q_OS_WIN
    m_prefersDark = registryPrefersDark();
    auto *poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this] { setPrefersDark(registryPrefersDark()); });
    poll->start(kRegistryPollMs);
#else
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    bus.connect(kPortalService, kPortalPath, kSettingsInterface, u"SettingChanged"_s, this,
        SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    // Asked without waiting: start-up goes on in the light colours and switches if the
    // desktop answers dark a moment later.
    QDBusMessage read = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, u"Read"_s);
    read << kAppearance << kColorScheme;
    bus.callWithCallback(read, this, SLOT(onRead(QDBusMessage)));
#endif
}

void SystemColorScheme::onRead(const QDBusMessage &reply)
{
#ifndef Q_OS_WIN
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        setPrefersDark(unwrapped(reply.arguments().constFirst()).toUInt() == kPreferDark);
#else
    Q_UNUSED(reply)
#endif
}

void SystemColorScheme::onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
#ifndef Q_OS_WIN
    if (group == kAppearance && key == kColorScheme)
        setPrefersDark(unwrapped(value.variant()).toUInt() == kPreferDark);
#else
    Q_UNUSED(group)
    Q_UNUSED(key)
    Q_UNUSED(value)
#endif
}

void SystemColorScheme::setPrefersDark(bool dark)
{
    if (dark == m_prefersDark)
        return;
    m_prefersDark = dark;
    emit changed();
}

} // namespace orvenna
