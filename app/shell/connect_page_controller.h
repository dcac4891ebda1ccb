#pragma once

#include "core/connection/lan_search.h"
#include "shared/ui/row_list_model.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace orvenna {

class AppContext;

// «Collega il server»: an address typed or found on the local network is checked
// (the server must describe itself as Orvenna and give its publishable key) before it
// is stored and the program opens on it. Failures stay on the page, in Italian.
class ConnectPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The address the field opens with: the one offered to the page, or empty.
    Q_PROPERTY(QString offeredAddress READ offeredAddress CONSTANT)
    // A server is being checked.
    Q_PROPERTY(bool connecting READ connecting NOTIFY connectingChanged)
    // Why the last address was refused; empty when none was.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    // The local network is being searched.
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)
    // What the last search says besides its list: nothing found, or no search possible.
    Q_PROPERTY(QString searchMessage READ searchMessage NOTIFY searchMessageChanged)
    // Roles address and name: the servers the last search found.
    Q_PROPERTY(RowListModel *found READ found CONSTANT)

public:
    explicit ConnectPageController(QObject *parent = nullptr);
    ~ConnectPageController() override;

    QString offeredAddress() const { return m_offeredAddress; }
    bool connecting() const { return m_connecting; }
    QString errorMessage() const { return m_errorMessage; }
    bool searching() const { return m_searching; }
    QString searchMessage() const { return m_searchMessage; }
    RowListModel *found() { return &m_found; }

    // Checks the address as typed; once the server answers it is stored and the program
    // opens on it. Ignored while a check runs.
    Q_INVOKABLE void connectTo(const QString &address);
    // Lists the servers announced on the local network. Ignored while a search runs.
    Q_INVOKABLE void search();

signals:
    void connectingChanged();
    void errorMessageChanged();
    void searchingChanged();
    void searchMessageChanged();

private:
    QCoro::Task<> runConnect(QString address);
    QCoro::Task<> runSearch();

    AppContext &m_app;
    QNetworkAccessManager m_network;
    QString m_offeredAddress;
    bool m_connecting = false;
    QString m_errorMessage;
    bool m_searching = false;
    QString m_searchMessage;
    RecordListModel<FoundServer> m_found;
};

} // namespace orvenna
