#pragma once

#include "features/restaurant/application/owner_list.h"
#include "features/settings/domain/device_record.h"
#include "shared/ui/row_list_model.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace orvenna {

class AppContext;

// The devices page: the machines that entered the restaurant, most recently seen first,
// and their revocation, for the owner only.
class DevicesPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // What the page shows.
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    // The failure to read the devices, for the error view.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    // Roles deviceId, name, detail, iconName and revoked.
    Q_PROPERTY(RowListModel *devices READ devices CONSTANT)

public:
    // In the order of OwnerListState.
    enum class State { NoSession, NotAllowed, Loading, Error, Empty, Ready };
    Q_ENUM(State)

    explicit DevicesPageController(QObject *parent = nullptr);
    ~DevicesPageController() override;

    State state() const { return m_state; }
    QString errorMessage() const { return m_errorMessage; }
    RowListModel *devices() { return &m_devices; }

    Q_INVOKABLE void retry();
    // Revokes a device after the page's confirmation; a failure is told in the bar.
    Q_INVOKABLE void revoke(const QString &deviceId);

signals:
    void stateChanged();
    void errorMessageChanged();

private:
    void showDevices();
    QCoro::Task<> runRevoke(QString deviceId);

    AppContext &m_app;
    State m_state = State::Loading;
    QString m_errorMessage;
    RecordListModel<DeviceRecord> m_devices;
    OwnerList<DeviceRecord> m_list;
};

} // namespace orvenna
