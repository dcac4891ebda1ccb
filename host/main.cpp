#include "shell/orvenna_app.h"
#include "windows_host.h"

#include <QApplication>

int main(int argc, char **argv)
{
    orvenna::host::attachParentConsole();
    orvenna::prepareProcess();
    // A QApplication, not a QGuiApplication: the statistics' charts draw through the
    // widgets' graphics scene.
    QApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Orvenna"));
    QGuiApplication::setOrganizationName(QStringLiteral("Orvenna"));
    QGuiApplication::setApplicationVersion(QStringLiteral(ORVENNA_VERSION));
    orvenna::host::registerLinkScheme(QStringLiteral("io.supabase.orvenna"), QCoreApplication::applicationFilePath());

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst(); // the program itself
    const orvenna::HostWindow window{.title = QStringLiteral("Orvenna"),
        .origin = {10, 10},
        .size = {1280, 720},
        .prepare = orvenna::host::followSystemTitleBar};
    return orvenna::runOrvenna(application, window, arguments);
}
