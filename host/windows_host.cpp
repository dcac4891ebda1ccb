#include "windows_host.h"

#ifdef Q_OS_WIN
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QSettings>
#include <QWindow>

#include <cstdio>
#include <cwchar>
#include <windows.h>
#include <dwmapi.h>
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

namespace {

// Dark title bar while Windows asks applications to be dark; unchanged when the setting
// cannot be read.
void applyTitleBarTheme(HWND window)
{
    const QSettings personalize(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant light = personalize.value(QStringLiteral("AppsUseLightTheme"));
    if (!light.isValid())
        return;
    const BOOL dark = light.toInt() == 0;
    constexpr DWORD kImmersiveDarkMode = 20;
    DwmSetWindowAttribute(window, kImmersiveDarkMode, &dark, sizeof(dark));
}

// Applies the theme again whenever Windows says its colours changed: a switch between
// light and dark reaches the title bar while the program runs. Lives with the window.
class TitleBarFollower : public QObject, public QAbstractNativeEventFilter {
public:
    explicit TitleBarFollower(QWindow &window)
        : QObject(&window)
        , m_window(reinterpret_cast<HWND>(window.winId()))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~TitleBarFollower() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG *msg = static_cast<const MSG *>(message);
        if (msg->hwnd != m_window)
            return false;
        const bool themeSetting = msg->message == WM_SETTINGCHANGE && msg->lParam
            && std::wcscmp(reinterpret_cast<const wchar_t *>(msg->lParam), L"ImmersiveColorSet") == 0;
        if (themeSetting || msg->message == WM_DWMCOLORIZATIONCOLORCHANGED)
            applyTitleBarTheme(m_window);
        return false; // Qt still handles the message
    }

private:
    HWND m_window;
};

} // namespace

void followSystemTitleBar(QWindow &window)
{
    applyTitleBarTheme(reinterpret_cast<HWND>(window.winId()));
    new TitleBarFollower(window);
}

#else

void attachParentConsole() { }
void registerLinkScheme(const QString &, const QString &) { }
void followSystemTitleBar(QWindow &) { }

#endif

} // namespace orvenna::host
