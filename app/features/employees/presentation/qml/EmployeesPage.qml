import QtQuick
import QtQuick.Controls
import Orvenna.Ui

// Being built.
Page {
    id: page

    objectName: "employeesPage"
    background: Rectangle { color: Theme.surface }
    header: TopBar { title: page.title }

    Label { anchors.centerIn: parent; text: "EmployeesPage"; color: Theme.onSurfaceVariant }
}
