pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvenna.Ui
import Orvenna.Statistics

// The owner's day or week in numbers: ticket times, the rush hour by hour, the dishes
// sold most and the slowest to leave the kitchen.
Page {
    id: page

    objectName: "statisticsPage"
    background: Rectangle { color: Theme.surface }
    header: TopBar {
        visible: controller.state !== PageState.NoSession
        title: page.title
    }

    StatisticsPageController { id: controller; objectName: "statisticsController" }

    // Without a session or for anybody but the owner, the whole page says so.
    PageStateView {
        anchors.fill: parent
        pageState: controller.state === PageState.NoSession || controller.state === PageState.NotAllowed
                   ? controller.state : PageState.Ready
        plainNoSession: true
        notAllowedName: "notAllowed"
        notAllowedTitle: "Accesso non autorizzato"
        notAllowedMessage: "Le statistiche sono del proprietario del ristorante."
    }

    ColumnLayout {
        anchors.fill: parent
        visible: controller.state !== PageState.NoSession
                 && controller.state !== PageState.NotAllowed
        spacing: 0

        RowLayout {
            objectName: "periodBar"
            Layout.fillWidth: true
            Layout.maximumWidth: 960
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: 16
            spacing: 8

            ChoiceChip {
                objectName: "dayChip"
                text: "Giorno"
                checked: !controller.weekly
                onClicked: controller.showDays(false)
            }
            ChoiceChip {
                objectName: "weekChip"
                text: "Settimana"
                checked: controller.weekly
                onClicked: controller.showDays(true)
            }
            Item { Layout.fillWidth: true }
            IconButton {
                objectName: "previousButton"
                iconName: "chevron_left"
                tip: controller.weekly ? "Settimana precedente" : "Giorno precedente"
                onClicked: controller.showPrevious()
            }
            Label {
                objectName: "periodLabel"
                text: controller.periodLabel
                color: Theme.onSurface
                font.pixelSize: 16
                font.weight: Font.Medium
            }
            IconButton {
                objectName: "nextButton"
                iconName: "chevron_right"
                enabled: controller.canShowNext
                tip: controller.weekly ? "Settimana successiva" : "Giorno successivo"
                onClicked: controller.showNext()
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            PageStateView {
                anchors.fill: parent
                pageState: controller.state
                errorMessage: controller.errorMessage
                onRetry: controller.retry()
                emptyName: "noOrders"
                emptyIcon: "insights"
                emptyTitle: "Nessun ordine"
                emptyMessage: controller.weekly ? "In questa settimana non ci sono ordini." : "In questo giorno non ci sono ordini."
            }

            ScrollView {
                objectName: "statisticsContent"
                anchors.fill: parent
                contentWidth: availableWidth
                visible: controller.state === PageState.Ready

                GridLayout {
                    id: grid

                    width: Math.min(page.width - 32, 960)
                    x: (page.width - width) / 2
                    columns: width >= 720 ? 2 : 1
                    columnSpacing: 12
                    rowSpacing: 12

                    SectionCard {
                        objectName: "ticketTimesCard"
                        Layout.fillWidth: true
                        Layout.columnSpan: grid.columns
                        title: "Tempi dei ticket · " + controller.summary
                        iconName: "timer"

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 12

                            Repeater {
                                model: controller.ticketTimes

                                delegate: Rectangle {
                                    id: leg

                                    required property string title
                                    required property string median
                                    required property string p90
                                    required property string detail

                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    implicitHeight: legColumn.implicitHeight + 24
                                    radius: 12
                                    color: Theme.surfaceContainerHigh
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: leg.title + ": mediana " + leg.median + ", 90° percentile " + leg.p90

                                    ColumnLayout {
                                        id: legColumn

                                        anchors.fill: parent
                                        anchors.margins: 12
                                        spacing: 2

                                        Label {
                                            Layout.fillWidth: true
                                            text: leg.title
                                            color: Theme.onSurfaceVariant
                                            elide: Text.ElideRight
                                        }
                                        Label {
                                            text: leg.median
                                            color: Theme.onSurface
                                            font.pixelSize: 28
                                            font.weight: Font.Bold
                                        }
                                        Label {
                                            Layout.fillWidth: true
                                            text: "mediana · 90% entro " + leg.p90
                                            color: Theme.onSurfaceVariant
                                            elide: Text.ElideRight
                                        }
                                        Label {
                                            Layout.fillWidth: true
                                            text: leg.detail
                                            color: Theme.onSurfaceVariant
                                            font.pixelSize: 12
                                            elide: Text.ElideRight
                                        }
                                    }
                                }
                            }
                        }
                    }

                    SectionCard {
                        objectName: "ordersPerHourCard"
                        Layout.fillWidth: true
                        Layout.columnSpan: grid.columns
                        title: "Ordini per ora"
                        iconName: "bar_chart"

                        BarChart {
                            objectName: "ordersPerHourChart"
                            Layout.fillWidth: true
                            Layout.preferredHeight: 220
                            bars: controller.ordersPerHour
                            seriesName: "Ordini"
                        }
                    }

                    SectionCard {
                        objectName: "topDishesCard"
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        title: "Piatti più venduti"
                        iconName: "restaurant"

                        BarChart {
                            objectName: "topDishesChart"
                            Layout.fillWidth: true
                            Layout.preferredHeight: 40 + 32 * controller.topDishes.labels.length
                            bars: controller.topDishes
                            lying: true
                            seriesName: "Porzioni"
                        }
                    }

                    SectionCard {
                        objectName: "slowestDishesCard"
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        title: "Piatti più lenti"
                        iconName: "hourglass_bottom"

                        Repeater {
                            model: controller.slowestDishes

                            delegate: RowLayout {
                                id: dish

                                required property string name
                                required property string median
                                required property string p90
                                required property string detail

                                Layout.fillWidth: true
                                spacing: 12

                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 0

                                    Label {
                                        Layout.fillWidth: true
                                        text: dish.name
                                        color: Theme.onSurface
                                        font.weight: Font.Medium
                                        elide: Text.ElideRight
                                    }
                                    Label {
                                        Layout.fillWidth: true
                                        text: dish.detail + " · 90% entro " + dish.p90
                                        color: Theme.onSurfaceVariant
                                        font.pixelSize: 12
                                        elide: Text.ElideRight
                                    }
                                }
                                StatusChip {
                                    label: dish.median
                                    color: Theme.warning
                                }
                            }
                        }
                    }

                    Item { Layout.preferredHeight: 4 }
                }
            }
        }
    }
}
