import QtQuick
import an.video 1.0
import "../../Widgets" as Widgets

// The tile's local recording and snapshots. The playback item records the stream and
// saves snapshots into its folders; the tile opens a folder once it exists, and says on
// the tile when a file cannot be written, and why: a recording that cannot start or that
// ends on a write error (and whether any of it was kept), a snapshot whose folder cannot
// be made or whose file cannot be saved. The recording state (the record labels) is the
// tile's isRecording.
Item {
    id: files

    // The CameraRectangle.
    property var host: null
    // The playback item of the tile's video layer, while there is one.
    property var provider: null
    // Long enough to read a folder's path.
    readonly property int messageMs: 6000

    // Recording starts only on a stream that the video item has open, and only as far as
    // the item says it started; stopping always works.
    function switchRecording() {
        const layer = host.__readyLayer();
        if (host.isRecording) {
            host.isRecording = false;
            if (layer)
                finishRecording(layer.videoProvider, true);
            return;
        }
        if (!layer || !host.__streamOpen(layer.videoProvider))
            return;
        const item = layer.videoProvider;
        if (item.startRecording("/" + host.title + qmlApi.getCurrentDateTime("-yyyy-MM-dd-hh-mm-ss-zzz") + ".mp4"))
            host.isRecording = true;
        else
            tell("无法开始录像：录像文件夹无法写入\n" + item.recordingFolder);
    }

    // The tile's stream stops: a recording ends first, so that the player completes it,
    // and its folder is not opened.
    function endWithVideo(layer) {
        if (!host.isRecording)
            return;
        host.isRecording = false;
        if (layer)
            finishRecording(layer.videoProvider, false);
    }

    function finishRecording(item, openFolder) {
        if (!item.stopRecording())
            tell("录像未能完整保存：没有收到画面，或文件写入失败");
        const folder = item.recordingPath();
        if (openFolder && folder !== "")
            open(folder);
    }

    function takeSnapshot() {
        const layer = host.__readyLayer();
        if (!layer)
            return;
        const item = layer.videoProvider;
        if (!item.snapshot(host.title + qmlApi.getCurrentDateTime("-yyyy-MM-dd-hh-mm-ss-zzz.png"))) {
            tell("无法抓取快照：快照文件夹无法写入\n" + item.snapshotFolder);
            return;
        }
        const folder = item.snapshotPath();
        if (folder !== "")
            open(folder);
    }

    // A local folder as a file address, every path segment encoded (blanks, "#").
    function folderUrl(path) {
        return "file://" + String(path).split("/").map(encodeURIComponent).join("/");
    }

    function open(path) {
        if (!Qt.openUrlExternally(folderUrl(path)))
            console.warn("cannot open the folder", path);
    }

    // Why a file could not be written, by the item's FileFailure.
    function failureText(failure, folderText) {
        switch (failure) {
        case VideoItem.DiskFull:
            return "磁盘已满";
        case VideoItem.NameTooLong:
            return "文件名过长";
        case VideoItem.FolderNotWritable:
            return folderText + "无法写入";
        default:
            return "文件无法写入";
        }
    }

    function tell(text) {
        console.warn(text.replace("\n", " "));
        message.show(text, messageMs);
    }

    Connections {
        target: files.provider

        // The disk filled up (or the folder went) while recording: the item ended the
        // recording; the tile leaves its recording state and completes the stop.
        function onRecordingFailed(failure, saved) {
            if (!files.host.isRecording)
                return;
            files.host.isRecording = false;
            files.provider.stopRecording();
            files.tell("录像已停止：" + files.failureText(failure, "录像文件夹") + "。\n"
                       + (saved ? "已录制的部分已保存在 " + files.provider.recordingFolder : "没有保存任何录像。"));
        }

        function onSnapshotFinished(saved, path, failure) {
            if (!saved)
                files.tell("快照保存失败：" + files.failureText(failure, "快照文件夹") + "\n" + path);
        }
    }

    // On the tile, centred, and no wider than the tile: a long path wraps anywhere. The
    // tool tips' colour without their fade to transparent, which a moving picture behind
    // would show through.
    Widgets.ToolTip {
        id: message
        objectName: "fileMessage"
        x: Math.round((files.width - width) / 2)
        y: Math.round((files.height - height) / 2)
        width: Math.min(implicitWidth, Math.max(0, files.width - 16))
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere

        background: Rectangle {
            radius: 4
            border.color: "#888"
            border.width: 1
            color: styleManager.style.color("Widgets-ToolTip-Gradient1")
        }
    }
}
