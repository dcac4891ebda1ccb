#include "windows_host.h"

#ifdef Q_OS_WIN
#include <QSettings>
#include <QWindow>

#include <cstdio>
#include <dwmapi.h>
#include <windows.h>
#endif

namespace orvenna::host {

#ifdef Q_OS_WIN

void attachParentConsole()
{
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        FILE *stream = nullptr;
        freopen_s(&stream, "CONOUT$", "w", stdout);
        freopen_s(&stream, "CONOUT$", "w", stderr);
    }
}

void registerLinkScheme(const QString &scheme, const QString &program)
{
    QSettings classes(QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes\\") + scheme, QSettings::NativeFormat);
    classes.setValue(QStringLiteral("Default"), QStringLiteral("URL:Orvenna"));
    classes.setValue(QStringLiteral("URL Protocol"), QString());
    classes.setValue(QStringLiteral("shell/open/command/Default"),
        QStringLiteral("\"%1\" \"%2\"").arg(QString(program).replace(u'/', u'\\'), QStringLiteral("%1")));
}

void followSystemTitleBar(QWindow &window)
{
    const QSettings personalize(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant light = personalize.value(QStringLiteral("AppsUseLightTheme"));
    if (!light.isValid())
        return;
    const BOOL dark = light.toInt() == 0;
    constexpr DWORD kImmersiveDarkMode = 20;
    DwmSetWindowAttribute(reinterpret_cast<HWND>(window.winId()), kImmersiveDarkMode, &dark, sizeof(dark));
}

#else

void attachParentConsole() { }
void registerLinkScheme(const QString &, const QString &) { }
void followSystemTitleBar(QWindow &) { }

#endif

} // namespace orvenna::host
