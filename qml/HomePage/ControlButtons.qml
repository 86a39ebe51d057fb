import QtQuick
import QtQuick.Controls as QQC
import "../Widgets" as Widgets

// The strip in the main window's top-right corner: clock, user menu, and the buttons
// to minimise, to show full screen and back, and to close. Closing tells the server
// without waiting for its answer. Works only inside the main window (homeWindow).
Item {
    id: controlButtons

    property alias isFull: fullScreenButton.isFull

    anchors.top: parent.top
    anchors.right: parent.right
    width: row.width
    height: 50 * styleManager.scaleRatio

    Row {
        id: row
        height: parent.height
        spacing: 20 * styleManager.scaleRatio

        DateTimePage {
            objectName: "dateTimePage"
            anchors.verticalCenter: parent.verticalCenter
            width: 180 * styleManager.scaleRatio
        }

        Separator {}

        AdministratorPage {
            id: administratorPage
            objectName: "administratorPage"
            anchors.verticalCenter: parent.verticalCenter
        }

        Separator {}

        Row {
            z: 10
            anchors.verticalCenter: parent.verticalCenter

            Widgets.TitleBarButton {
                objectName: "minButton"
                width: 32 * styleManager.scaleRatio
                height: width
                imageName: "Login-MinButton"
                onClicked: homeWindow.showMinimized()
            }

            // Every change of isFull acts on the window, whether by a click or by a
            // write from outside.
            Widgets.TitleBarButton {
                id: fullScreenButton
                objectName: "fullScreenButton"

                property bool isFull: false

                width: 32 * styleManager.scaleRatio
                height: width
                imageName: isFull ? "Home-NarrowButton" : "Home-MaxButton"
                onClicked: isFull = !isFull
                onIsFullChanged: {
                    if (isFull) {
                        homeWindow.displayFullScreen();
                    } else {
                        homeWindow.displayNormal();
                        homeWindow.raise();
                    }
                }

                // Taken out of full screen by the desktop or the window manager: the
                // button shows what its next click does.
                Connections {
                    target: homeWindow
                    function onFullScreenChanged() {
                        fullScreenButton.isFull = homeWindow.fullScreen;
                    }
                }

                // Follows the pointer only: a press elsewhere must not close it, which
                // would end the binding.
                Widgets.ToolTip {
                    objectName: "fullScreenToolTip"
                    visible: fullScreenButton.hovered
                    closePolicy: QQC.Popup.NoAutoClose
                    text: fullScreenButton.isFull ? "还原" : "全屏"
                }
            }

            Widgets.WindowCloseButton {
                objectName: "closeButton"
                width: 32 * styleManager.scaleRatio
                height: width
                onClicked: {
                    networkManager.logout();
                    homeWindow.quit();
                }
            }
        }
    }

    component Separator: Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: 1
        height: controlButtons.height / 2
        color: homeWindow.textColor
    }
}
