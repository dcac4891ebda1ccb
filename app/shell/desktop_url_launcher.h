#pragma once

#include "core/platform/url_launcher.h"

namespace orvenna {

// Opens addresses with the desktop's default application.
class DesktopUrlLauncher : public UrlLauncher {
public:
    bool open(const QUrl &url) override;
};

} // namespace orvenna
