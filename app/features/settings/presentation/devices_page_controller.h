#pragma once

#include "features/restaurant/application/page_follower.h"
#include "features/settings/domain/device_record.h"
#include "shared/ui/page_controller.h"
#include "shared/ui/row_list_model.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace orvenna {

// The devices page: the machines that entered the restaurant, most recently seen first,
// and their revocation, for the owner only.
class DevicesPageController : public PageController {
    Q_OBJECT
    QML_ELEMENT
    // Roles deviceId, name, detail, iconName and revoked.
    Q_PROPERTY(RowListModel *devices READ devices CONSTANT)

public:
    // The program's context unless a test hands in its own.
    explicit DevicesPageController(AppContext &app = AppContext::current(), QObject *parent = nullptr);
    ~DevicesPageController() override;

    RowListModel *devices() { return &m_devices; }

    Q_INVOKABLE void retry();
    // Revokes a device after the page's confirmation; a failure is told in the bar.
    Q_INVOKABLE void revoke(const QString &deviceId);

private:
    void showDevices();

    RecordListModel<DeviceRecord> m_devices;
    PageFollower<FamilyProvider<AsyncValue<QList<DeviceRecord>>>> m_list;
};

} // namespace orvenna
