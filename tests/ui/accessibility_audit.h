#pragma once

#include <QStringList>

class QQuickWindow;

// What a screen reader finds wrong with the window as it stands: walks the tree Qt
// gives assistive technology (QAccessible, the same that AT-SPI and UI Automation
// read) and lists every control that can be pressed but has no name, or whose press
// from a reader would do nothing (no Accessible.onPressAction handler), and every text
// field without a name. Each entry names the control by its role, object name and type.
QStringList accessibilityFaults(QQuickWindow *window);
