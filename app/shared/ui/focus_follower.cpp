#include "shared/ui/focus_follower.h"

#include <QQuickItem>

#include <algorithm>

namespace orvenna {

namespace {

// Room left between the focused item and the edge of its scrolling area.
constexpr qreal kMargin = 16;

// A Flickable (ListView, ScrollView's content and the like), known by its properties:
// the type itself is not public.
bool scrolls(const QQuickItem *item)
{
    return item->inherits("QQuickFlickable");
}

} // namespace

void FocusFollower::setWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    disconnect(m_focus);
    m_window = window;
    if (window)
        m_focus = connect(window, &QQuickWindow::activeFocusItemChanged, this, [this] {
            if (m_window && m_window->activeFocusItem())
                reveal(m_window->activeFocusItem());
        });
    emit windowChanged();
}

void FocusFollower::reveal(QQuickItem *item)
{
    for (QQuickItem *area = item->parentItem(); area; area = area->parentItem()) {
        if (!scrolls(area))
            continue;
        const QQuickItem *content = area->property("contentItem").value<QQuickItem *>();
        if (!content)
            continue;
        // Where the item lies in the area's content, and which part of it is shown.
        const QRectF shape = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
        const qreal top = area->property("contentY").toReal();
        const qreal shown = area->height();
        const qreal originY = area->property("originY").toReal();
        const qreal limit = originY + std::max<qreal>(0, area->property("contentHeight").toReal() - shown);
        qreal next = top;
        if (shape.top() - kMargin < top)
            next = shape.top() - kMargin;
        else if (shape.bottom() + kMargin > top + shown)
            next = std::min(shape.top() - kMargin, shape.bottom() + kMargin - shown);
        next = std::clamp(next, originY, std::max(originY, limit));
        if (!qFuzzyCompare(next + 1, top + 1))
            area->setProperty("contentY", next);
        item = area;
    }
}

} // namespace orvenna
