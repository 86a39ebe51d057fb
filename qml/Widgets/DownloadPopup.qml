import QtQuick
import QtQuick.Controls as QQC
import QtQuick.Layouts

// The progress of one record download with its stop button. Only the operator closes it
// (or a successful end); closing stops the download as the button does, and dismisses
// what `message` says: why a start did not begin a download (one already running) or
// why the download failed. Once nothing runs, the button only closes the popup.
MovablePopup {
    id: downloadPopup

    // The record, named in the title by its name and time. Where the title bar is too
    // narrow the name is cut, never the time: a channel's records differ in their times.
    property string recordName: ""
    property string recordTime: ""
    // Whether the download this popup shows runs now.
    property bool running: false
    property real progress: 0
    property string message: ""
    property color textColor: styleManager.style.color("Login-TextColor")
    readonly property color buttonColor: styleManager.style.color("Login-LoginButton-Normal")

    signal stopRequested()
    // Closed by the operator (or by the success): the message is read.
    signal dismissed()

    function titleNaming(name) {
        return "下载录像: [" + name + "]-" + recordTime;
    }

    title: titleNaming(recordName)
    shownTitle: titleNaming(shownName.elidedText)

    // What the open popup tells the operator reaches the log as well: a failure stays
    // traceable after the popup is closed.
    readonly property string shownMessage: visible ? message : ""
    onShownMessageChanged: {
        if (shownMessage !== "")
            console.info("download popup:", title, "|", shownMessage);
    }

    width: 400 * styleManager.scaleRatio
    // Taller by the message's lines past the first: a failure with its folder takes two,
    // a long folder more.
    height: 180 * styleManager.scaleRatio
            + Math.max(0, messageText.lineCount - 1) * messageText.contentHeight / Math.max(1, messageText.lineCount)
    closePolicy: QQC.Popup.NoAutoClose
    onClosed: {
        if (running)
            stopRequested();
        dismissed();
    }

    contentItem: Item {
        // The title without its name, and the name cut to the room the rest leaves it.
        TextMetrics {
            id: titleFrame
            font: downloadPopup.titleLabel.font
            text: downloadPopup.titleNaming("")
        }

        TextMetrics {
            id: shownName
            font: downloadPopup.titleLabel.font
            text: downloadPopup.recordName
            elide: Text.ElideRight
            // A pixel spare: the parts measured alone may round apart from the whole line.
            elideWidth: Math.max(0, downloadPopup.titleLabel.width - titleFrame.advanceWidth - 1)
        }

        RowLayout {
            anchors.top: parent.top
            anchors.topMargin: 20 * styleManager.scaleRatio
            anchors.left: parent.left
            anchors.right: parent.right
            height: 30 * styleManager.scaleRatio

            PlainText {
                Layout.alignment: Qt.AlignVCenter
                text: "下载进度: "
                color: downloadPopup.textColor
                font.family: "微软雅黑"
                font.pointSize: 11 * styleManager.fontScaleRatio
            }

            QQC.ProgressBar {
                objectName: "downloadProgressBar"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                from: 0
                to: 1
                value: downloadPopup.progress
            }
        }

        PlainText {
            id: messageText
            objectName: "downloadMessage"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.topMargin: 60 * styleManager.scaleRatio
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAnywhere
            text: downloadPopup.message
            color: downloadPopup.textColor
            font.family: "微软雅黑"
            font.pointSize: 10 * styleManager.fontScaleRatio
        }

        ColorButton {
            id: stopDownloadButton
            objectName: "stopDownloadButton"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20 * styleManager.scaleRatio
            width: 100 * styleManager.scaleRatio
            height: 30 * styleManager.scaleRatio
            text: downloadPopup.running ? "停止下载" : "关闭"
            normalColor: downloadPopup.buttonColor
            hoveredColor: Qt.lighter(downloadPopup.buttonColor)
            pressedColor: Qt.darker(downloadPopup.buttonColor, 1.2)
            textColor: styleManager.style.color("Login-TextColor")
            radius: 2
            onClicked: {
                if (downloadPopup.running)
                    downloadPopup.stopRequested();
                else
                    downloadPopup.close();
            }
        }
    }
}
