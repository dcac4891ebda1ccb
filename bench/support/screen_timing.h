#pragma once

#include "percentile.h"

#include <QElapsedTimer>
#include <QList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>

#include <algorithm>
#include <functional>

// What the benchmarks that watch the program's window measure with.


inline double elapsedMs(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// Waits for the window's next frame after `change` and returns the milliseconds it took.
inline double frameAfter(QQuickWindow *window, const std::function<void()> &change)
{
    bool swapped = false;
    const auto connection = QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [&swapped] { swapped = true; }, Qt::DirectConnection);
    QElapsedTimer clock;
    clock.start();
    change();
    QTest::qWaitFor([&] { return swapped; }, 5000);
    QObject::disconnect(connection);
    return elapsedMs(clock);
}

// The first item below `root` called `name`, or null.
inline QQuickItem *named(QQuickItem *root, const QString &name)
{
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = named(child, name))
            return found;
    }
    return nullptr;
}
