#pragma once

#include "core/state/subscription.h"
#include "features/restaurant/domain/member_role.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace orvenna {

class AppContext;

// A department's shell (the dining room, the kitchen): which of its tabs is shown, its
// title, and whether the member may enter at all (a session whose role works there).
class DepartmentShellController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool accessible READ accessible NOTIFY accessibleChanged)
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(QString title READ title NOTIFY tabChanged)

public:
    ~DepartmentShellController() override;

    bool accessible() const { return m_accessible; }
    int tab() const { return m_tab; }
    // Clamped to the tabs there are.
    void setTab(int tab);
    QString title() const { return m_titles.at(m_tab); }

signals:
    void accessibleChanged();
    void tabChanged();

protected:
    // `titles` one per tab; `enters` tells the roles that work in the department.
    DepartmentShellController(
        QStringList titles, std::function<bool(MemberRole)> enters, int initialTab, QObject *parent);

    AppContext &m_app;

private:
    void followSession();

    QStringList m_titles;
    std::function<bool(MemberRole)> m_enters;
    Subscription m_session;
    bool m_accessible = false;
    int m_tab = 0;
};

} // namespace orvenna
