import QtQuick
import QtTest
import an.video 1.0
import "qrc:/zelka/qml/HomePage" as HomePage

// The camera tile's controls: which bar, when the overlays show, the context menu on an
// empty tile, the files that recording and snapshots leave (read back by decoding
// them), what the tile says when they cannot be written (a folder that cannot be made,
// read-only folders, a full disk: file systems of the test's own, see
// tests/common/with-private-mounts.sh) and where they go when the program's folder is
// read-only, and the pointer: selection, maximising by double-click, wheel, pass-through.
CameraTileTestCase {
    id: testCase
    name: "CameraControls"

    readonly property string timePattern: "-\\d{4}-\\d{2}-\\d{2}-\\d{2}-\\d{2}-\\d{2}-\\d{3}"

    Component {
        id: wallComponent

        Item {
            id: wall
            property alias tile: cameraTile
            property alias cell: cell
            property alias beneath: beneath
            property var selections: []
            width: 900
            height: 600

            MouseArea {
                id: beneath
                property int presses: 0
                property int wheels: 0
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onPressed: ++presses
                onWheel: ++wheels
            }

            Item {
                id: cell
                width: 300
                height: 200
            }

            HomePage.CameraRectangle {
                id: cameraTile
                parent: cell
                anchors.fill: parent
                noFillParent: cell
                fillParent: wall
                setCurrentFunction: t => wall.selections.push(t)
            }
        }
    }

    Component {
        id: pictureComponent

        Image {
            asynchronous: false
            cache: false
        }
    }

    Component {
        id: playerComponent

        VideoItem {
            width: 320
            height: 180
        }
    }

    function bar(tile, narrow) {
        return inLayer(tile, narrow ? "narrowBar" : "wideBar");
    }

    function button(tile, index) {
        const narrow = tile.showLabel;
        const item = findChild(bar(tile, narrow).item, (narrow ? "narrowButton" : "wideButton") + index);
        verify(item, "button " + index);
        return narrow ? item : findChild(item, "imageButton");
    }

    function buttonText(tile, index) {
        const narrow = tile.showLabel;
        const item = findChild(bar(tile, narrow).item, (narrow ? "narrowButton" : "wideButton") + index);
        return narrow ? findChild(item, "toolTip").text : item.text;
    }

    function menuItem(tile, name) {
        return findChild(findChild(tile, "contextMenu"), name) || findChild(findChild(tile, "contextMenu").contentItem, name);
    }

    function files(folder, filter) {
        return qmlApi.getAllFileNames(folder, [filter]);
    }

    function newFiles(folder, filter, before) {
        return files(folder, filter).filter(name => before.indexOf(name) < 0);
    }

    function fileUrl(path) {
        return "file://" + path.split("/").map(encodeURIComponent).join("/");
    }

    // A recorded file read back through the player: it opens and decodes. The address is
    // percent-encoded: the player takes addresses as Latin-1 text.
    function verifyPlayable(path) {
        const player = createTemporaryObject(playerComponent, testCase);
        player.videoUrl = fileUrl(path);
        tryVerify(() => player.sourceValid, patience, path + " decodes");
        compare(player.videoInfo.resolution, Qt.size(640, 360));
        player.destroy();
    }

    function cleanup() {
        testKit.unmountAll();
        for (const window of homeWindows())
            window.destroy();
    }

    // The tile's message about its files: a tool tip shown on the tile.
    function message(tile) {
        const tip = findChild(tile, "fileMessage");
        verify(tip, "the tile's file message");
        return tip;
    }

    // Shown, starting with `start`, and wholly inside the tile, however small it is.
    function verifyMessage(tile, start) {
        const tip = message(tile);
        tryCompare(tip, "visible", true, patience);
        verify(tip.text.startsWith(start), tip.text);
        const box = tip.contentItem.mapToItem(tile, 0, 0, tip.contentItem.width, tip.contentItem.height);
        verify(box.x >= 0 && box.y >= 0 && box.x + box.width <= tile.width && box.y + box.height <= tile.height,
               "the message lies inside the tile: " + JSON.stringify(box) + " in " + tile.width + " x " + tile.height);
        verify(tip.contentItem.contentWidth <= tip.contentItem.width + 1, "no line runs past the message's edge");
        return tip;
    }

    function requireMounts() {
        if (!testKit.canMount())
            skip("no private mount namespace here (tests/common/with-private-mounts.sh needs root)");
    }

    function test_barsAndMenu() {
        // An inner width of exactly 600 gives the wide bar, one pixel less the narrow one.
        let tile = makeTile(600 * s + 4, 400);
        tile.snapUrl = "/snap/101.h264";
        verify(!tile.showLabel);
        verify(bar(tile, false).active && !bar(tile, true).active);
        tile.parent.width = 600 * s + 3;
        verify(tile.showLabel);
        verify(bar(tile, true).active && !bar(tile, false).active);
        // A snapshot alone never shows a bar, hovered or not.
        tile.exitTimer.retime();
        wait(400);
        verify(!bar(tile, true).visible);

        tile.parent.width = 800;
        playLive(tile, gate);
        mouseMove(tile, 300, 100);
        tryCompare(bar(tile, false), "visible", true, patience);
        tryCompare(bar(tile, false), "opacity", 1, patience);
        // Texts flip at once, before anything else.
        compare(buttonText(tile, 4), "等比填充");
        mouseClick(button(tile, 4));
        compare(tile.fillMode, VideoItem.PreserveAspectFit);
        compare(provider(tile).fillMode, VideoItem.PreserveAspectFit);
        compare(buttonText(tile, 4), "完全填充");
        mouseClick(button(tile, 4));
        compare(tile.fillMode, VideoItem.Stretch);
        mouseClick(button(tile, 5));
        verify(tile.videoInfoChecked);
        tryCompare(inLayer(tile, "videoInfoPanel"), "visible", true, patience);
        // A bar under the pointer keeps the overlays up; leaving it lets them go.
        const wideBar = bar(tile, false).item;
        mouseMove(wideBar, 20, wideBar.height - 5);
        wait(2600);
        verify(tile.hovered);
        // The statistics overlay stays while the others go.
        mouseMove(testCase, 1300, 850);
        tryCompare(tile, "hovered", false, patience);
        tryCompare(bar(tile, false), "visible", false, patience);
        verify(inLayer(tile, "videoInfoPanel").visible);

        // The menu on an empty tile: talk and record change nothing, the others act.
        tile.stopChannel();
        verify(!tile.videoInfoChecked);
        mousePress(tile, 100, 100, Qt.RightButton);
        mouseRelease(tile, 100, 100, Qt.RightButton);
        const menu = findChild(tile, "contextMenu");
        tryCompare(menu, "opened", true, patience);
        compare(menu.x, 100 - tile.border.width);
        compare(menuItem(tile, "menuTalk").text, "开始对讲");
        menuItem(tile, "menuTalk").triggered();
        menuItem(tile, "menuRecord").triggered();
        menuItem(tile, "menuSnapshot").triggered();
        verify(!tile.isTalking);
        verify(!tile.isRecording);
        compare(menuItem(tile, "menuTalk").text, "开始对讲");
        compare(menuItem(tile, "menuRecord").text, "录制视频");
        compare(openedUrls.count, 0);
        menuItem(tile, "menuFillMode").triggered();
        compare(tile.fillMode, VideoItem.PreserveAspectFit);
        compare(menuItem(tile, "menuFillMode").text, "完全填充");
        menuItem(tile, "menuVideoInfo").triggered();
        verify(tile.videoInfoChecked);
        compare(menuItem(tile, "menuVideoInfo").text, "关闭视频信息");
        // Switched on from the menu, the overlay shows once a video plays.
        playLive(tile, gate);
        tryCompare(inLayer(tile, "videoInfoPanel"), "visible", true, patience);
        tile.title = "菜单";
        menuItem(tile, "menuClose").triggered();
        compare(tile.title, "");
        compare(tile.channelId, -1);
        // The idle title shows on a hovered tile without video.
        tile.title = "空闲";
        tile.exitTimer.retime();
        tryCompare(findChild(tile, "idleTitle"), "visible", true, patience);
    }

    function test_recordingAndSnapshotFiles() {
        const tile = makeTile(500, 300);
        const stamp = String(Date.now());
        playLive(tile, gate);
        tile.title = "录像" + stamp;
        const recordFolder = provider(tile).recordingPath();
        compare(recordFolder, qmlApi.getApplicationDir() + "/record/video");
        const recordsBefore = files(recordFolder, "*.mp4");
        tile.exitTimer.retime();
        tryCompare(bar(tile, true), "visible", true, patience);
        // The pointer rests on the bar, which keeps it up.
        mouseMove(button(tile, 2));
        mouseClick(button(tile, 2));
        verify(tile.isRecording);
        compare(buttonText(tile, 2), "停止录制");
        wait(2500);
        verify(bar(tile, true).visible);
        mouseClick(button(tile, 2));
        verify(!tile.isRecording);
        compare(buttonText(tile, 2), "录制视频");
        compare(qmlApi.urlToLocalFile(openedUrls.urls[openedUrls.count - 1]), recordFolder);
        let made = [];
        tryVerify(() => (made = newFiles(recordFolder, "*.mp4", recordsBefore)).length === 1, patience, "one recording");
        verify(new RegExp("^录像" + stamp + timePattern + "\\.mp4$").test(made[0]), made[0]);
        verifyPlayable(recordFolder + "/" + made[0]);

        // A snapshot: a PNG of the stream's size in the snapshot folder.
        const snapFolder = provider(tile).snapshotPath();
        const snapsBefore = files(snapFolder, "*.png");
        openedUrls.clear();
        tile.exitTimer.retime();
        mouseClick(button(tile, 3));
        compare(openedUrls.count, 1);
        compare(qmlApi.urlToLocalFile(openedUrls.urls[0]), snapFolder);
        tryVerify(() => (made = newFiles(snapFolder, "*.png", snapsBefore)).length === 1, patience, "one snapshot");
        verify(new RegExp("^录像" + stamp + timePattern + "\\.png$").test(made[0]), made[0]);
        // The file shows up while it is being written: read until it is whole.
        const picture = createTemporaryObject(pictureComponent, testCase);
        tryVerify(() => {
            picture.source = "";
            picture.source = fileUrl(snapFolder + "/" + made[0]);
            return picture.status === Image.Ready;
        }, patience, "the snapshot reads as a picture");
        compare(picture.sourceSize, Qt.size(640, 360));

        // A title with a way out stays inside the folders.
        tile.title = "a/../b" + stamp;
        const outsideBefore = files(recordFolder + "/..", "*.mp4").concat(files(snapFolder + "/..", "*.png"));
        const recordsNow = files(recordFolder, "*.mp4");
        const snapsNow = files(snapFolder, "*.png");
        // From the menu this time.
        menuItem(tile, "menuRecord").triggered();
        verify(tile.isRecording);
        compare(menuItem(tile, "menuRecord").text, "停止录制");
        menuItem(tile, "menuSnapshot").triggered();
        wait(1500);
        // stopVideo ends the recording without opening the folder.
        openedUrls.clear();
        tile.stopVideo();
        verify(!tile.isRecording);
        compare(openedUrls.count, 0);
        tryVerify(() => newFiles(recordFolder, "*.mp4", recordsNow).length === 1, patience);
        tryVerify(() => newFiles(snapFolder, "*.png", snapsNow).length === 1, patience);
        compare(files(recordFolder + "/..", "*.mp4").concat(files(snapFolder + "/..", "*.png")), outsideBefore);
        verifyPlayable(recordFolder + "/" + newFiles(recordFolder, "*.mp4", recordsNow)[0]);

        // A channel named with 100 CJK characters (300 bytes, past the 255 a file name may
        // take): its recording and snapshot are made all the same, the name cut between
        // characters, the time kept. The recording, written in place, takes the 255 bytes;
        // the snapshot leaves room for the temporary file of a save over it (248).
        playLive(tile, gate);
        tile.title = "长".repeat(100);
        const longName = count => new RegExp("^" + "长".repeat(count) + timePattern + "\\.(mp4|png)$");
        const recordsLong = files(recordFolder, "*.mp4");
        const snapsLong = files(snapFolder, "*.png");
        tile.__runAction(2);
        verify(tile.isRecording);
        tryVerify(() => (made = newFiles(recordFolder, "*.mp4", recordsLong)).length === 1, patience, "the recording");
        wait(1500);
        tile.__runAction(2);
        verify(!tile.isRecording);
        verify(longName(75).test(made[0]), made[0]);
        verifyPlayable(recordFolder + "/" + made[0]);
        tile.__runAction(3);
        tryVerify(() => (made = newFiles(snapFolder, "*.png", snapsLong)).length === 1, patience, "the snapshot");
        verify(longName(73).test(made[0]), made[0]);
        tryVerify(() => {
            picture.source = "";
            picture.source = fileUrl(snapFolder + "/" + made[0]);
            return picture.status === Image.Ready;
        }, patience, "the snapshot reads as a picture");
        compare(picture.sourceSize, Qt.size(640, 360));
        verify(!message(tile).visible, message(tile).text);
    }

    function test_foldersWithBlanksOpenAsFileUrls() {
        const folder = qmlApi.getApplicationDir() + "/snap test #" + Date.now();
        settings.snapshotPath = folder;
        const tile = makeTile(500, 300);
        tile.streamType = 1;
        // Asked for while no picture has come yet, the snapshot is written with the first.
        tile.videoUrl = testServer.url("media/record.mp4");
        const snapFolder = provider(tile).snapshotPath();
        compare(snapFolder, folder + "/snapshot/video");
        tile.__runAction(3);
        verify(!provider(tile).sourceValid);
        compare(openedUrls.urls.length, 1);
        verify(openedUrls.urls[0].startsWith("file:///"), openedUrls.urls[0]);
        compare(qmlApi.urlToLocalFile(openedUrls.urls[0]), snapFolder);
        tryVerify(() => files(snapFolder, "*.png").length === 1, patience, "the waiting snapshot");
        verify(new RegExp("^" + timePattern + "\\.png$").test(files(snapFolder, "*.png")[0]));
    }

    // A configured snapshot folder stays as configured, also where it cannot be made
    // (below a file): the tile says so at once, opens nothing, and no picture is saved
    // later under that request.
    function test_snapshotFolderThatCannotBeMade() {
        const below = qmlApi.getApplicationDir() + "/zelka_qmlclienttest/快照";
        settings.snapshotPath = below;
        const tile = makeTile(300, 200);
        playLive(tile, gate);
        compare(provider(tile).snapshotFolder, below + "/snapshot/video");
        verify(!message(tile).visible);
        tile.__runAction(3);
        compare(openedUrls.count, 0);
        const tip = verifyMessage(tile, "无法抓取快照");
        verify(tip.text.indexOf(below + "/snapshot/video") > 0, tip.text);
        const spy = createTemporaryQmlObject("import QtTest; SignalSpy { signalName: \"snapshotFinished\" }", testCase);
        spy.target = provider(tile);
        const pictures = testKit.decodedPictures(provider(tile));
        tryVerify(() => testKit.decodedPictures(provider(tile)) >= pictures + 5, patience, "pictures after the request");
        compare(spy.count, 0);
    }

    // Neither the program's folder nor the user's can be written (read-only file systems,
    // which root cannot write either): a recording does not start, its label stays, and
    // the tile says why; so does a snapshot, at once.
    function test_recordingAndSnapshotWhereNoFolderCanBeWritten() {
        requireMounts();
        const appDir = qmlApi.getApplicationDir();
        const userDir = testKit.environment("XDG_DATA_HOME");
        verify(userDir !== "", "the user's data folder is the test's own");
        verify(testKit.makeReadOnly(appDir), testKit.mountError());
        verify(testKit.makeReadOnly(userDir), testKit.mountError());
        const tile = makeTile(300, 200);
        playLive(tile, gate);
        const before = files(provider(tile).recordingFolder, "*.mp4").concat(files(provider(tile).snapshotFolder, "*.png"));
        tile.exitTimer.retime();
        tryCompare(bar(tile, true), "visible", true, patience);
        mouseMove(button(tile, 2));
        mouseClick(button(tile, 2));
        verify(!tile.isRecording);
        compare(buttonText(tile, 2), "录制视频");
        verify(!provider(tile).recording);
        let tip = verifyMessage(tile, "无法开始录像");
        verify(tip.text.indexOf(provider(tile).recordingFolder) > 0, tip.text);
        compare(openedUrls.count, 0);
        // The folders named are the last ones tried: the user's own.
        verify(provider(tile).recordingFolder.startsWith(userDir + "/"), provider(tile).recordingFolder);
        verify(provider(tile).snapshotFolder.startsWith(userDir + "/"), provider(tile).snapshotFolder);
        // The menu's entry says the same.
        tip.close();
        tryCompare(tip, "visible", false, patience);
        menuItem(tile, "menuRecord").triggered();
        verify(!tile.isRecording);
        compare(menuItem(tile, "menuRecord").text, "录制视频");
        verifyMessage(tile, "无法开始录像");
        tile.__runAction(3);
        verifyMessage(tile, "无法抓取快照");
        compare(openedUrls.count, 0);
        wait(1000);
        compare(files(provider(tile).recordingFolder, "*.mp4").concat(files(provider(tile).snapshotFolder, "*.png")), before);
        // So does a download's.
        let answer = null;
        networkManager.downAlarmRecord("/download/alarm/1.mp4", "只读", 1, "2026-12-01 10:00:00", null,
                                       (success, text) => answer = text);
        tryVerify(() => answer !== null, patience, "the download's answer");
        verify(answer.startsWith("下载失败：下载文件夹无法写入\n" + userDir + "/"), answer);
    }

    // A disk that fills up while the tile records: the recording ends, the tile leaves its
    // recording state and says so, and what was written plays. A snapshot onto that disk
    // is reported once its write failed.
    function test_recordingAndSnapshotOntoAFullDisk() {
        requireMounts();
        const appDir = qmlApi.getApplicationDir();
        verify(testKit.mountSmallDisk(appDir + "/record", 256), testKit.mountError());
        settings.snapshotPath = appDir + "/record";
        const tile = makeTile(300, 200);
        playLive(tile, gate);
        const recordFolder = provider(tile).recordingPath();
        compare(recordFolder, appDir + "/record/video");
        tile.title = "满盘";
        tile.exitTimer.retime();
        tryCompare(bar(tile, true), "visible", true, patience);
        mouseMove(button(tile, 2));
        mouseClick(button(tile, 2));
        verify(tile.isRecording);
        verify(provider(tile).recording);
        tryCompare(tile, "isRecording", false, patience);
        verify(!provider(tile).recording);
        compare(buttonText(tile, 2), "录制视频");
        let tip = verifyMessage(tile, "录像已停止：磁盘已满。\n已录制的部分已保存在 " + recordFolder);
        compare(openedUrls.count, 0);
        const made = files(recordFolder, "*.mp4");
        compare(made.length, 1);
        verify(made[0].startsWith("满盘-"), made[0]);
        verifyPlayable(recordFolder + "/" + made[0]);

        message(tile).close();
        tryCompare(message(tile), "visible", false, patience);
        tile.__runAction(3);
        compare(openedUrls.count, 1);
        const snapFolder = provider(tile).snapshotFolder;
        compare(qmlApi.urlToLocalFile(openedUrls.urls[0]), snapFolder);
        tip = verifyMessage(tile, "快照保存失败：磁盘已满");
        verify(tip.text.indexOf(snapFolder + "/满盘-") > 0, tip.text);
        compare(files(snapFolder, "*.png"), []);

        // Recorded again onto the full disk: nothing can be kept, and the tile says so.
        tip.close();
        tryCompare(tip, "visible", false, patience);
        tile.__runAction(2);
        verify(tile.isRecording);
        tryCompare(tile, "isRecording", false, patience);
        tip = verifyMessage(tile, "录像已停止：磁盘已满。\n没有保存任何录像。");
        verify(tip.text.indexOf("已录制的部分") < 0, tip.text);
        compare(files(recordFolder, "*.mp4"), made);
    }

    // A recording folder that turns read-only while the tile records (the camera drops
    // and comes back, and its next file cannot be made): the tile says the folder cannot
    // be written, not that the disk may be full, and that what was recorded is kept.
    function test_recordingEndedByAFolderTurnedReadOnly() {
        requireMounts();
        const tile = makeTile(300, 200);
        playLive(tile, gate);
        const recordFolder = provider(tile).recordingPath();
        tile.title = "中途只读" + Date.now();
        const before = files(recordFolder, "*.mp4");
        tile.__runAction(2);
        verify(tile.isRecording);
        let made = [];
        tryVerify(() => (made = newFiles(recordFolder, "*.mp4", before)).length === 1, patience, "the recording's file");
        wait(1500);
        verify(testKit.makeReadOnly(recordFolder), testKit.mountError());
        verify(testKit.endRtspServers() > 0, "the RTSP server ended");
        tryCompare(tile, "isRecording", false, patience);
        const tip = verifyMessage(tile, "录像已停止：录像文件夹无法写入。\n已录制的部分已保存在 " + recordFolder);
        verify(tip.text.indexOf("磁盘") < 0, tip.text);
        compare(newFiles(recordFolder, "*.mp4", before), made);
        verifyPlayable(recordFolder + "/" + made[0]);
    }

    // Installed where its user cannot write (the program's folder read-only), the client
    // keeps recordings and snapshots in the user's own data folder; nothing is said.
    function test_filesGoToTheUsersFolderWhereTheProgramsFolderIsReadOnly() {
        requireMounts();
        const appDir = qmlApi.getApplicationDir();
        const userDir = testKit.environment("XDG_DATA_HOME");
        verify(userDir !== "", "the user's data folder is the test's own");
        verify(testKit.makeReadOnly(appDir), testKit.mountError());
        const tile = makeTile(500, 300);
        playLive(tile, gate);
        const recordFolder = provider(tile).recordingPath();
        verify(recordFolder.startsWith(userDir + "/") && recordFolder.endsWith("/record/video"), recordFolder);
        const snapFolder = provider(tile).snapshotPath();
        compare(snapFolder, recordFolder.replace(/\/record\/video$/, "/snapshot/video"));
        const stamp = String(Date.now());
        tile.title = "只读" + stamp;
        const recordsBefore = files(recordFolder, "*.mp4");
        tile.__runAction(2);
        verify(tile.isRecording);
        let made = [];
        tryVerify(() => (made = newFiles(recordFolder, "*.mp4", recordsBefore)).length === 1, patience, "the recording's file");
        tryVerify(() => qmlApi.getAllFiles(recordFolder, [made[0]]).length === 1, patience);
        wait(1500);
        tile.__runAction(2);
        verify(!tile.isRecording);
        compare(qmlApi.urlToLocalFile(openedUrls.urls[openedUrls.count - 1]), recordFolder);
        verifyPlayable(recordFolder + "/" + made[0]);
        tile.__runAction(3);
        compare(qmlApi.urlToLocalFile(openedUrls.urls[openedUrls.count - 1]), snapFolder);
        tryVerify(() => files(snapFolder, "只读" + stamp + "-*.png").length === 1, patience, "the snapshot");
        verify(!message(tile).visible);
        compare(files(appDir + "/record/video", "只读*").concat(files(appDir + "/snapshot/video", "只读*")), []);
    }

    function test_pointer() {
        logIn();
        const wall = createTemporaryObject(wallComponent, testCase);
        const tile = wall.tile;
        // Gestures one after another at points apart, so that none joins the one before
        // into a double-click.
        const points = [[40, 40], [250, 150], [60, 170], [200, 30]];
        let next = 0;
        const doubleClick = button => {
            const p = points[next++ % points.length];
            mouseDoubleClickSequence(tile, p[0], p[1], button || Qt.LeftButton);
        };
        // A press selects; a double-click moves the tile into the wall and back.
        mouseClick(tile, 150, 100);
        compare(wall.selections.length, 1);
        compare(wall.beneath.presses, 0);
        doubleClick();
        compare(tile.parent, wall);
        compare(tile.width, 900);
        compare(wall.selections.length, 4);
        verify(wall.selections.every(t => t === tile));
        doubleClick();
        compare(tile.parent, wall.cell);
        compare(tile.width, 300);
        // The right button selects and opens the menu, but does not maximise.
        doubleClick(Qt.RightButton);
        compare(tile.parent, wall.cell);
        findChild(tile, "contextMenu").close();
        tryCompare(findChild(tile, "contextMenu"), "visible", false, patience);
        // The wheel is taken only in the small parent.
        mouseWheel(tile, 50, 50, 0, 120);
        compare(wall.beneath.wheels, 0);
        doubleClick();
        compare(tile.parent, wall);
        mouseWheel(tile, 50, 50, 0, 120);
        compare(wall.beneath.wheels, 1);
        // Pass-through: the press also reaches the item beneath.
        tile.penetrateEvent = true;
        const selected = wall.selections.length;
        mousePress(tile, 120, 60);
        mouseRelease(tile, 120, 60);
        compare(wall.beneath.presses, 1);
        compare(wall.selections.length, selected + 1);
        tile.penetrateEvent = false;
        // Never into a null parent.
        tile.noFillParent = null;
        doubleClick();
        compare(tile.parent, wall);
        // Without a host callback a double-click changes nothing.
        tile.setCurrentFunction = undefined;
        tile.noFillParent = wall.cell;
        doubleClick();
        compare(tile.parent, wall);
    }
}
