#pragma once

#include <QUrl>

namespace orvenna {

// Opens an address in the user's default application for it (a web address in the browser).
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // False when nothing could be asked to open it.
    virtual bool open(const QUrl &url) = 0;
};

} // namespace orvenna
