#pragma once

#include "core/theme/color_scheme.h"

#include <QColor>

namespace orvenna {

// The colours that tell a state (ready, late, taken in charge, owner) rather than a
// part of the page. Each keeps the hue of its classic colour (green 388E3C, orange
// EF6C00, red D32F2F, blue 1976D2, amber FF8F00) at a tone that reads on the cards and
// chips of the theme: darker in the light theme, lighter in the dark one.
struct StatusColors {
    QColor success;
    QColor warning;
    QColor danger;
    QColor info;
    QColor highlight;
    // A done step's badge and the mark on it.
    QColor successContainer;
    QColor onSuccessContainer;
};

StatusColors statusColors(Brightness brightness);

} // namespace orvenna
