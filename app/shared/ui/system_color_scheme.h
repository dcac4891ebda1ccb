#pragma once

#include <QObject>

class QDBusMessage;
class QDBusVariant;

namespace orvenna {

// Whether the desktop asks applications for dark colours, followed while the program
// runs: the freedesktop appearance portal's "color-scheme" on Linux, the registry's
// light-theme value on Windows. A desktop that says nothing reads as light.
class SystemColorScheme : public QObject {
    Q_OBJECT

public:
    explicit SystemColorScheme(QObject *parent = nullptr);

    bool prefersDark() const { return m_prefersDark; }

signals:
    void changed();

private slots:
    void onRead(const QDBusMessage &reply);
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void setPrefersDark(bool dark);

    bool m_prefersDark = false;
};

} // namespace orvenna
