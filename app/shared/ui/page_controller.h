#pragma once

#include "shared/ui/app_context.h"
#include "shared/ui/page_state.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>

namespace orvenna {

// What every page controller has: the page's state, the failure of its last read, a
// re-read under way beside the rows shown, and an action under way. Pages compare
// `state` with `PageState` and hand it to `PageStateView`.
class PageController : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    // What the page shows.
    Q_PROPERTY(orvenna::PageState::State state READ state NOTIFY stateChanged)
    // The failure of the last read: the error view's text, or told beside the rows.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    // The data is read again while the last rows stay on screen.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    // An action of the page is under way; the page offers no other until it ends.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    PageState::State state() const { return m_state; }
    QString errorMessage() const { return m_errorMessage; }
    bool refreshing() const { return m_refreshing; }
    bool busy() const { return m_busy; }

signals:
    void stateChanged();
    void errorMessageChanged();
    void refreshingChanged();
    void busyChanged();

protected:
    PageController(AppContext &app, QObject *parent);

    // Takes state, failure and re-reading from the page's follower (a PageFollower).
    template <typename Follower> void showFollowed(const Follower &follower)
    {
        setErrorMessage(follower.errorMessage());
        setRefreshing(follower.refreshing());
        setState(follower.state());
    }
    void setState(PageState::State state);
    void setErrorMessage(const QString &message);
    void setRefreshing(bool refreshing);
    void setBusy(bool busy);

    // Runs one action of the page's feature under the page's busy flag (runAction):
    // true when it succeeded and the page still lives. `retry` is the failure's «Riprova».
    QCoro::Task<bool> run(QCoro::Task<> action, std::function<void()> retry = {});
    // The same for an action on one row (an order, a table): that row is busy meanwhile,
    // and `showRows` draws the rows again as it starts and as it ends.
    QCoro::Task<bool> runOnRow(const QString &rowId, QCoro::Task<> action, std::function<void()> retry = {});
    bool isRowBusy(const QString &rowId) const { return m_busyRows.contains(rowId); }
    // What a page calls when it follows another restaurant: the busy rows were the last one's.
    void forgetBusyRows() { m_busyRows.clear(); }
    virtual void showRows() { }

    AppContext &m_app;

private:
    PageState::State m_state = PageState::Loading;
    QString m_errorMessage;
    bool m_refreshing = false;
    bool m_busy = false;
    int m_running = 0;
    QSet<QString> m_busyRows;
};

} // namespace orvenna
