pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna
import Orvenna.Ui
import Orvenna.Employees

// The first page after sign-in: the restaurant, its departments, shortcuts and set-up.
Page {
    id: page

    objectName: "homePage"
    background: Rectangle { color: Theme.surface }

    HomePageController { id: controller; objectName: "homeController" }
    OnlineStatus { id: onlineStatus }

    header: ToolBar {
        background: Rectangle { color: Theme.surface }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            spacing: 10

            BrandMark { size: 28; radius: 9 }
            Label {
                Layout.fillWidth: true
                text: "Orvenna"
                font.pixelSize: 20
                font.weight: Font.ExtraBold
                color: Theme.onSurface
            }
            ConnectionBadge { online: onlineStatus.online }
            ToolButton {
                implicitWidth: 44
                implicitHeight: 44
                onClicked: Navigator.open(Pages.Settings)
                ToolTip.text: "Impostazioni"
                ToolTip.visible: hovered
                Accessible.name: "Impostazioni"
                contentItem: Icon { name: "settings"; color: Theme.onSurface }
            }
            ToolButton {
                implicitWidth: 44
                implicitHeight: 44
                onClicked: controller.signOut()
                ToolTip.text: "Esci"
                ToolTip.visible: hovered
                Accessible.name: "Esci"
                contentItem: Icon { name: "logout"; color: Theme.onSurface }
            }
        }
    }

    LoadingView {
        anchors.centerIn: parent
        visible: controller.state === HomePageController.Loading
        message: "Caricamento ristorante..."
    }
    ErrorView {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: controller.state === HomePageController.Error
        message: controller.errorMessage
        retryEnabled: true
        onRetry: controller.retry()
    }

    Dialog {
        id: createDialog

        title: "Crea un nuovo ristorante"
        anchors.centerIn: parent
        modal: true
        width: Math.min(page.width - 48, 440)
        background: Rectangle { radius: 24; color: Theme.surfaceContainerHigh }
        onAboutToShow: { newRestaurant.error = ""; newOwner.error = "" }

        ColumnLayout {
            width: parent.width
            spacing: 12
            FormField { id: newRestaurant; Layout.fillWidth: true; label: "Nome ristorante" }
            FormField { id: newOwner; Layout.fillWidth: true; label: "Nome proprietario" }
        }
        footer: DialogButtonBox {
            TextButton { text: "Annulla"; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            TextButton {
                text: "Crea"
                onClicked: {
                    newRestaurant.error = controller.nameError(newRestaurant.text)
                    newOwner.error = controller.nameError(newOwner.text)
                    if (controller.createRestaurant(newRestaurant.text, newOwner.text))
                        createDialog.close()
                }
            }
        }
    }

    ScrollView {
        objectName: "noRestaurantView"
        anchors.fill: parent
        contentWidth: availableWidth
        visible: controller.state === HomePageController.NoRestaurant

        ColumnLayout {
            width: Math.min(page.width - 48, 520)
            x: (page.width - width) / 2
            spacing: 16

            Item { Layout.preferredHeight: 40 }
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                width: 72
                height: 72
                radius: 22
                gradient: BrandGradient {}
                Icon { anchors.centerIn: parent; name: "storefront"; size: 36; color: Theme.onPrimary }
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "Nessun ristorante collegato"
                font.pixelSize: 22
                font.weight: Font.ExtraBold
                color: Theme.onSurface
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                color: Theme.onSurfaceVariant
                text: "Crea un nuovo ristorante oppure unisciti a uno esistente con il codice fornito dal proprietario."
            }
            FilledButton {
                Layout.fillWidth: true
                Layout.preferredHeight: 52
                enabled: !controller.busy
                text: "Crea un nuovo ristorante"
                onClicked: createDialog.open()
            }
            OutlinedButton {
                Layout.fillWidth: true
                Layout.preferredHeight: 52
                enabled: !controller.busy
                text: "Unisciti con un codice"
                onClicked: Navigator.open(Pages.Join)
            }
            ProgressBar { Layout.fillWidth: true; visible: controller.busy; indeterminate: true }
        }
    }

    // A Flickable of its own, not a ScrollView's: the content is dragged with the mouse
    // too, and pulled down past its top it reads the session again.
    Flickable {
        id: homeFlick

        // How far the content is pulled down past its top before letting go reads it again.
        readonly property real pullToRefresh: 72

        objectName: "homeContent"
        anchors.fill: parent
        visible: controller.state === HomePageController.Ready
        contentWidth: width
        contentHeight: content.implicitHeight
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar {}
        onDragEnded: {
            if (homeFlick.verticalOvershoot < -homeFlick.pullToRefresh)
                controller.retry()
        }

        ColumnLayout {
            id: content

            width: Math.min(page.width - 32, 880)
            x: (page.width - width) / 2
            spacing: 16

            Item { Layout.preferredHeight: 4 }
            // A failed re-read keeps the last data on screen and says so beside it.
            RowLayout {
                Layout.fillWidth: true
                visible: controller.errorMessage !== ""
                spacing: 8

                ErrorBox {
                    objectName: "sessionError"
                    Layout.fillWidth: true
                    message: controller.errorMessage
                }
                TextButton {
                    text: "Riprova"
                    onClicked: controller.retry()
                }
            }
            FadeSlideIn {
                Layout.fillWidth: true

                Rectangle {
                    width: parent.width
                    implicitHeight: hero.implicitHeight + 40
                    radius: 22
                    gradient: BrandGradient {}

                    ColumnLayout {
                        id: hero

                        anchors.fill: parent
                        anchors.margins: 20
                        spacing: 8

                        RowLayout {
                            spacing: 10
                            BrandMark { size: 38; radius: 12 }
                            Label {
                                objectName: "greeting"
                                text: controller.greeting
                                color: Theme.onPrimary
                                font.pixelSize: 15
                            }
                        }
                        Label {
                            Layout.fillWidth: true
                            objectName: "restaurantName"
                            text: controller.restaurantName
                            elide: Text.ElideRight
                            font.pixelSize: 26
                            font.weight: Font.ExtraBold
                            color: Theme.onPrimary
                        }
                        RowLayout {
                            spacing: 12
                            Rectangle {
                                implicitWidth: role.implicitWidth + 20
                                implicitHeight: 28
                                radius: 14
                                color: Qt.rgba(1, 1, 1, 0.2)
                                Row {
                                    id: role

                                    anchors.centerIn: parent
                                    spacing: 4
                                    Icon {
                                        anchors.verticalCenter: parent.verticalCenter
                                        visible: controller.isOwner
                                        name: "workspace_premium"
                                        size: 16
                                        color: Theme.onPrimary
                                    }
                                    Label {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: controller.roleLabel
                                        color: Theme.onPrimary
                                        font.weight: Font.Bold
                                    }
                                }
                            }
                            Item {
                                implicitWidth: joinCode.implicitWidth
                                implicitHeight: joinCode.implicitHeight

                                Row {
                                    id: joinCode

                                    spacing: 6
                                    Label {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: controller.joinCode
                                        font.family: "monospace"
                                        color: Theme.onPrimary
                                    }
                                    Icon {
                                        anchors.verticalCenter: parent.verticalCenter
                                        name: "content_copy"
                                        size: 16
                                        color: Theme.onPrimary
                                    }
                                }
                                // The whole row copies, its icon as well as the code.
                                MouseArea {
                                    anchors.fill: parent
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: controller.copyJoinCode()
                                }
                            }
                        }
                    }
                }
            }

            FadeSlideIn {
                Layout.fillWidth: true
                delay: 50
                visible: controller.firstSteps.count > 0

                Card {
                    objectName: "firstSteps"
                    width: parent.width
                    implicitHeight: steps.implicitHeight + 40

                    ColumnLayout {
                        id: steps

                        anchors.fill: parent
                        anchors.margins: 20
                        spacing: 10

                        RowLayout {
                            Layout.fillWidth: true
                            Label {
                                Layout.fillWidth: true
                                text: "Primi passi"
                                font.pixelSize: 17
                                font.weight: Font.Bold
                                color: Theme.onSurface
                            }
                            StatusChip {
                                label: Math.round(controller.stepsDone * 100 / 4) + "%"
                                color: Theme.primary
                            }
                        }
                        Label {
                            objectName: "stepsCount"
                            text: controller.stepsDone + " di 4 completati"
                            color: Theme.onSurfaceVariant
                        }
                        ProgressBar {
                            Layout.fillWidth: true
                            value: controller.stepsDone / 4
                            Behavior on value { NumberAnimation { duration: 500 } }
                        }
                        Repeater {
                            model: controller.firstSteps

                            ItemDelegate {
                                id: stepRow

                                required property string title
                                required property string subtitle
                                required property string iconName
                                required property bool done
                                required property string location

                                Layout.fillWidth: true
                                enabled: !stepRow.done
                                onClicked: controller.open(stepRow.location)
                                contentItem: RowLayout {
                                    spacing: 12
                                    Rectangle {
                                        width: 32
                                        height: 32
                                        radius: 16
                                        color: stepRow.done ? "#DCEDC8" : Theme.primaryContainer
                                        Icon {
                                            anchors.centerIn: parent
                                            name: stepRow.done ? "check" : stepRow.iconName
                                            size: 18
                                            color: stepRow.done ? "#33691E" : Theme.onPrimaryContainer
                                        }
                                    }
                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: 2
                                        Label {
                                            text: stepRow.title
                                            font.weight: Font.Bold
                                            font.strikeout: stepRow.done
                                            color: Theme.onSurface
                                        }
                                        Label {
                                            Layout.fillWidth: true
                                            text: stepRow.subtitle
                                            color: Theme.onSurfaceVariant
                                            elide: Text.ElideRight
                                        }
                                    }
                                    Label {
                                        visible: stepRow.done
                                        text: "Fatto"
                                        color: "#33691E"
                                    }
                                    Icon {
                                        visible: !stepRow.done
                                        name: "arrow_forward"
                                        size: 20
                                        color: Theme.primary
                                    }
                                }
                            }
                        }
                    }
                }
            }

            FadeSlideIn {
                Layout.fillWidth: true
                delay: 60
                Label {
                    text: "Scegli il reparto"
                    font.pixelSize: 17
                    font.weight: Font.Bold
                    color: Theme.onSurface
                }
            }
            GridLayout {
                Layout.fillWidth: true
                columns: page.width > 640 ? 2 : 1
                columnSpacing: 12
                rowSpacing: 12

                Repeater {
                    model: [
                        { name: "SALA", subtitle: "Menu, ordini, uscite e tavoli", department: Pages.Sala, usable: controller.canEnterSala, delay: 120 },
                        { name: "CUCINA", subtitle: "Ordini, preparazioni e comandi vocali", department: Pages.Kitchen, usable: controller.canEnterKitchen, delay: 180 }
                    ]

                    FadeSlideIn {
                        id: department

                        required property var modelData

                        Layout.fillWidth: true
                        delay: modelData.delay

                        Card {
                            width: parent.width
                            implicitHeight: 110
                            opacity: department.modelData.usable ? 1 : 0.45
                            scale: press.pressed ? 0.98 : 1

                            ColumnLayout {
                                anchors.fill: parent
                                anchors.margins: 20
                                Label {
                                    text: department.modelData.name
                                    font.pixelSize: 20
                                    font.weight: Font.ExtraBold
                                    color: Theme.primary
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: department.modelData.usable ? department.modelData.subtitle : "Non autorizzato per il tuo ruolo"
                                    color: Theme.onSurfaceVariant
                                    wrapMode: Text.WordWrap
                                }
                            }
                            MouseArea {
                                id: press

                                anchors.fill: parent
                                enabled: department.modelData.usable
                                cursorShape: Qt.PointingHandCursor
                                onClicked: controller.openDepartment(department.modelData.department)
                            }
                        }
                    }
                }
            }

            FadeSlideIn {
                Layout.fillWidth: true
                delay: 240
                visible: controller.shortcuts.count > 0
                Label {
                    text: "Scorciatoie"
                    font.pixelSize: 17
                    font.weight: Font.Bold
                    color: Theme.onSurface
                }
            }
            FadeSlideIn {
                Layout.fillWidth: true
                delay: 280
                visible: controller.shortcuts.count > 0

                Row {
                    spacing: 20
                    Repeater {
                        model: controller.shortcuts

                        Column {
                            id: shortcut

                            required property string label
                            required property string iconName
                            required property string location

                            spacing: 6
                            RoundButton {
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 56
                                height: 56
                                highlighted: true
                                onClicked: controller.open(shortcut.location)
                                contentItem: Icon { name: shortcut.iconName; color: Theme.onPrimary }
                            }
                            Label {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: shortcut.label
                                color: Theme.onSurface
                                font.pixelSize: 12
                            }
                        }
                    }
                }
            }

            FadeSlideIn {
                Layout.fillWidth: true
                delay: 320
                visible: controller.isOwner

                StaffCard {
                    objectName: "staffCard"
                    width: parent.width
                    onActivated: Navigator.open(Pages.Employees)
                }
            }
            FadeSlideIn {
                Layout.fillWidth: true
                delay: 360

                Item {
                    width: parent.width
                    implicitHeight: cards.implicitHeight

                    SectionCard {
                        id: cards

                        width: parent.width
                        title: "Impostazioni"
                        iconName: "settings"
                        Label {
                            text: "Ristorante, dispositivi, audio"
                            color: Theme.onSurfaceVariant
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: Navigator.open(Pages.Settings)
                    }
                }
            }
            Item { Layout.preferredHeight: 24 }
        }
    }

    // Pulled far enough, or reading again: a spinner over the top of the content.
    BusyIndicator {
        objectName: "homeRefreshing"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8
        width: 36
        height: 36
        visible: controller.state === HomePageController.Ready
                 && (controller.refreshing || homeFlick.verticalOvershoot < -homeFlick.pullToRefresh / 2)
        running: visible
    }
}
