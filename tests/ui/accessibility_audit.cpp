#include "accessibility_audit.h"

#include <QAccessible>
#include <QMetaMethod>
#include <QQuickItem>
#include <QQuickWindow>

using namespace Qt::StringLiterals;

namespace {

// Roles a reader offers to press (or toggle, which a press does too).
bool pressable(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::Link:
    case QAccessible::MenuItem:
        return true;
    default:
        return false;
    }
}

// The Accessible attached object of a QML item, if the item declares anything of it;
// the type is private, so it is known by its class name.
QObject *accessibleAttached(QObject *item)
{
    for (QObject *child : item->children())
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0)
            return child;
    return nullptr;
}

// QObject::isSignalConnected is protected: a member pointer named through a class of
// our own reaches it on any object, without pretending the object is of that class.
struct SignalProbe : QObject {
    static bool connected(const QObject *object, const char *signature)
    {
        const int index = object->metaObject()->indexOfSignal(signature);
        constexpr auto isConnected = &SignalProbe::isSignalConnected;
        return index >= 0 && (object->*isConnected)(object->metaObject()->method(index));
    }
};

bool handlesPress(QObject *item)
{
    QObject *attached = accessibleAttached(item);
    return attached && SignalProbe::connected(attached, "pressAction()");
}

QString describe(QAccessibleInterface *node)
{
    QObject *object = node->object();
    const QString type = object ? QString::fromLatin1(object->metaObject()->className()) : u"?"_s;
    const QString name = object && !object->objectName().isEmpty() ? object->objectName() : u"(no object name)"_s;
    const QString inside
        = object && object->parent() ? u" inside "_s + object->parent()->objectName() : QString();
    return u"%1 %2 [%3]%4"_s.arg(qAccessibleRoleString(node->role()), name, type, inside);
}

void walk(QAccessibleInterface *node, QStringList &faults, int depth)
{
    if (!node || depth > 200)
        return;
    // Hidden tabs, shrunk blocks, closed popups: nothing a reader reaches.
    if (node->state().invisible)
        return;
    const QAccessible::Role role = node->role();
    const bool named = !node->text(QAccessible::Name).trimmed().isEmpty();
    if (pressable(role)) {
        if (!named)
            faults.append(u"no name: "_s + describe(node));
        if (node->object() && !handlesPress(node->object()))
            faults.append(u"press does nothing: "_s + describe(node));
    } else if ((role == QAccessible::EditableText || role == QAccessible::ComboBox) && !named) {
        faults.append(u"no name: "_s + describe(node));
    }
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), faults, depth + 1);
}

} // namespace

QStringList accessibilityFaults(QQuickWindow *window)
{
    QStringList faults;
    walk(QAccessible::queryAccessibleInterface(window), faults, 0);
    faults.removeDuplicates();
    return faults;
}
