#pragma once

#include <QCoreApplication>
#include <QTimer>

#include <functional>

// Runs the event loop until `done` holds; false when `timeoutMs` passed first. The
// thread sleeps until the next event: a loop that polled would take a core from the
// server it measures.
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000)
{
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(timeoutMs);
    while (!done()) {
        if (!deadline.isActive())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}
