#pragma once

#include "core/router/routes.h"
#include "core/state/subscription.h"
#include "features/restaurant/domain/member_role.h"
#include "shared/ui/row_list_model.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace orvenna {

class AppContext;

// A department's shell (the dining room, the kitchen): its tabs from the route table, which one is shown (the location's "tab"
// at first), its title, and whether the member may enter at all (a session whose role
// works there).
class DepartmentShellController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "sala" or "kitchen": the department's name in its screen's object names.
    Q_PROPERTY(QString name READ name CONSTANT)
    // Roles label, iconName, title and screen (the tab's QML file), in the order of the bar.
    Q_PROPERTY(RowListModel *tabs READ tabs CONSTANT)
    Q_PROPERTY(bool accessible READ accessible NOTIFY accessibleChanged)
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(QString title READ title NOTIFY tabChanged)
    // What a member whose role works elsewhere reads.
    Q_PROPERTY(QString lockedMessage READ lockedMessage CONSTANT)
    // The department takes orders, so its bar shows those this device still holds.
    Q_PROPERTY(bool showsQueue READ showsQueue CONSTANT)

public:
    // For the location shown.
    explicit DepartmentShellController(QObject *parent = nullptr);
    // For the department of `location` ("/kitchen", "/sala?tab=2"), the dining room's
    // outside the departments.
    explicit DepartmentShellController(const QString &location, QObject *parent = nullptr);
    ~DepartmentShellController() override;

    QString name() const;
    RowListModel *tabs() { return &m_tabs; }
    bool accessible() const { return m_accessible; }
    int tab() const { return m_tab; }
    // Clamped to the tabs there are.
    void setTab(int tab);
    QString title() const { return m_titles.at(m_tab); }
    QString lockedMessage() const;
    bool showsQueue() const;

signals:
    void accessibleChanged();
    void tabChanged();

private:
    struct Department;
    static const Department &departmentOf(Page page);
    void followSession();

    AppContext &m_app;
    const Department &m_department;
    RowListModel m_tabs;
    QStringList m_titles;
    Subscription m_session;
    bool m_accessible = false;
    int m_tab = 0;
};

} // namespace orvenna
