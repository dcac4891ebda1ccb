pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvenna.Ui

// What a page draws while it has nothing of its own to show, by its PageState: no
// session, a member the page is not for, the first read under way or failed, nothing
// read. It takes the place of the page's content; Ready draws nothing. The empty and
// not-allowed cards keep the names tests and screen readers find them by.
Item {
    id: root

    // The page's PageState.
    property int pageState: PageState.Loading
    // How wide the cards grow at most.
    property real cardWidth: 420
    // Without a session: a plain line instead of the padlock card.
    property bool plainNoSession: false
    property color plainNoSessionColor: Theme.onSurfaceVariant

    property string notAllowedName
    property string notAllowedIcon: "lock"
    property string notAllowedTitle
    property string notAllowedMessage

    property string loadingMessage
    property string errorMessage

    property string emptyName
    property string emptyIcon
    property string emptyTitle
    property string emptyMessage
    // No button when empty.
    property string emptyActionText

    signal retry
    signal emptyAction

    visible: pageState !== PageState.Ready

    Label {
        anchors.centerIn: parent
        visible: root.plainNoSession && root.pageState === PageState.NoSession
        text: "Sessione non disponibile"
        color: root.plainNoSessionColor
    }
    EmptyState {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, root.cardWidth)
        visible: !root.plainNoSession && root.pageState === PageState.NoSession
        iconName: "lock"
        title: "Sessione non disponibile"
    }
    EmptyState {
        objectName: root.notAllowedName
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, root.cardWidth)
        visible: root.pageState === PageState.NotAllowed
        iconName: root.notAllowedIcon
        title: root.notAllowedTitle
        message: root.notAllowedMessage
    }
    LoadingView {
        anchors.fill: parent
        visible: root.pageState === PageState.Loading
        message: root.loadingMessage
    }
    ErrorView {
        anchors.fill: parent
        visible: root.pageState === PageState.Error
        message: root.errorMessage
        retryEnabled: true
        onRetry: root.retry()
    }
    EmptyState {
        objectName: root.emptyName
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, root.cardWidth)
        visible: root.pageState === PageState.Empty
        iconName: root.emptyIcon
        title: root.emptyTitle
        message: root.emptyMessage
        actionText: root.emptyActionText
        onAction: root.emptyAction()
    }
}
