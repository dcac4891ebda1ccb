#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

namespace orvenna {

// Keeps the control that has the keyboard in sight: whenever the focus moves (Tab, a
// form moving on to its next field), every scrolling area around the focused item
// scrolls just enough to show it whole, with a small margin. One per window.
class FocusFollower : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The window whose focus is followed.
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)

public:
    using QObject::QObject;

    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);

    // Scrolls the areas around `item` until it is in view.
    static void reveal(QQuickItem *item);

signals:
    void windowChanged();

private:
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_focus;
};

} // namespace orvenna
