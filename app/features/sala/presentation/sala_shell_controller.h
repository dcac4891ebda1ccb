#pragma once

#include "core/state/subscription.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace orvenna {

class AppContext;

// The dining room's four tabs: which one is shown, its title, and whether the member
// may enter at all (a session whose role is not the kitchen's).
class SalaShellController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool accessible READ accessible NOTIFY accessibleChanged)
    // 0 menu, 1 new order, 2 outgoing, 3 tables; starts at the location's "tab", clamped.
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(QString title READ title NOTIFY tabChanged)

public:
    explicit SalaShellController(QObject *parent = nullptr);
    ~SalaShellController() override;

    bool accessible() const { return m_accessible; }
    int tab() const { return m_tab; }
    void setTab(int tab);
    QString title() const;

signals:
    void accessibleChanged();
    void tabChanged();

private:
    void followSession();

    AppContext &m_app;
    Subscription m_session;
    bool m_accessible = false;
    int m_tab = 0;
};

} // namespace orvenna
