#pragma once

#include <QString>

class QWindow;

namespace orvenna::host {

// What only the Windows build does; elsewhere these do nothing.

// Output of a program started from a console goes to that console.
void attachParentConsole();
// The link scheme of browser sign-in reaches this program (per user, no elevation).
void registerLinkScheme(const QString &scheme, const QString &program);
// A dark title bar while Windows uses dark applications, following a switch made
// while the program runs.
void followSystemTitleBar(QWindow &window);

} // namespace orvenna::host
