#include "shell/desktop_url_launcher.h"

#include <QDesktopServices>

namespace orvenna {

bool DesktopUrlLauncher::open(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace orvenna
