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

    HomePageController { id: home; objectName: "homeController" }
    // Back from sending the first order, the first steps count it.
    StackView.onActivated: home.returned()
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
            IconButton {
                iconName: "settings"
                tip: "Impostazioni"
                onClicked: Navigator.open(Pages.Settings)
            }
            IconButton {
                iconName: "logout"
                tip: "Esci"
                onClicked: home.signOut()
            }
        }
    }

    LoadingView {
        anchors.centerIn: parent
        visible: home.state === PageState.Loading
        message: "Caricamento ristorante..."
    }
    ErrorView {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: home.state === PageState.Error
        message: home.errorMessage
        retryEnabled: true
        onRetry: home.retry()
    }

    NoRestaurantView {
        anchors.fill: parent
        visible: home.state === PageState.NoSession
        controller: home
    }

    // A Flickable of its own, not a ScrollView's: the content is dragged with the mouse
    // too, and pulled down past its top it reads the session again.
    Flickable {
        id: homeFlick

        // How far the content is pulled down past its top before letting go reads it again.
        readonly property real pullToRefresh: 72

        objectName: "homeContent"
        anchors.fill: parent
        visible: home.state === PageState.Ready
        contentWidth: width
        contentHeight: content.implicitHeight
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar {}
        onDragEnded: {
            if (homeFlick.verticalOvershoot < -homeFlick.pullToRefresh)
                home.retry()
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
                visible: home.errorMessage !== ""
                spacing: 8

                ErrorBox {
                    objectName: "sessionError"
                    Layout.fillWidth: true
                    message: home.errorMessage
                }
                TextButton {
                    text: "Riprova"
                    onClicked: home.retry()
                }
            }
            FadeSlideIn {
                Layout.fillWidth: true

                HomeHero { width: parent.width; controller: home }
            }

            FadeSlideIn {
                Layout.fillWidth: true
                delay: 50
                visible: home.firstSteps.count > 0

                FirstStepsCard { width: parent.width; controller: home }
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
                        { name: "SALA", subtitle: "Menu, ordini, uscite e tavoli", key: "sala", department: Pages.Sala, usable: home.canEnterSala, delay: 120 },
                        { name: "CUCINA", subtitle: "Ordini, preparazioni e comandi vocali", key: "kitchen", department: Pages.Kitchen, usable: home.canEnterKitchen, delay: 180 }
                    ]

                    FadeSlideIn {
                        id: department

                        required property var modelData

                        Layout.fillWidth: true
                        delay: modelData.delay

                        DepartmentCard {
                            objectName: "department-" + department.modelData.key
                            width: parent.width
                            text: department.modelData.name
                            subtitle: department.modelData.subtitle
                            usable: department.modelData.usable
                            onClicked: home.openDepartment(department.modelData.department)
                        }
                    }
                }
            }

            FadeSlideIn {
                Layout.fillWidth: true
                delay: 240
                visible: home.shortcuts.count > 0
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
                visible: home.shortcuts.count > 0

                Row {
                    spacing: 20
                    Repeater {
                        model: home.shortcuts

                        Column {
                            id: shortcut

                            required property string label
                            required property string iconName
                            required property string location

                            spacing: 6
                            RoundButton {
                                id: shortcutButton

                                objectName: "shortcut-" + shortcut.label
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 56
                                height: 56
                                highlighted: true
                                // The label under the button is its name.
                                Accessible.name: shortcut.label
                                Accessible.onPressAction: shortcutButton.clicked()
                                onClicked: home.open(shortcut.location)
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
                visible: home.isOwner

                StaffCard {
                    objectName: "staffCard"
                    width: parent.width
                    onActivated: Navigator.open(Pages.Employees)
                }
            }
            FadeSlideIn {
                Layout.fillWidth: true
                delay: 360

                ActionCard {
                    id: settingsCard

                    objectName: "settingsCard"
                    width: parent.width
                    padding: 0
                    text: "Impostazioni"
                    Accessible.description: "Ristorante, dispositivi, audio"
                    onClicked: Navigator.open(Pages.Settings)
                    background: null
                    contentItem: SectionCard {
                        title: "Impostazioni"
                        iconName: "settings"
                        border.width: settingsCard.visualFocus ? 2 : 0
                        border.color: Theme.primary
                        Label {
                            text: "Ristorante, dispositivi, audio"
                            color: Theme.onSurfaceVariant
                        }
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
        visible: home.state === PageState.Ready
                 && (home.refreshing || homeFlick.verticalOvershoot < -homeFlick.pullToRefresh / 2)
        running: visible
    }
}
