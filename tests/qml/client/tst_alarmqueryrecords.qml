import QtQuick
import QtTest

// The alarm page's records and snapshots: downloads of an alarm's record (success, a
// second click, stop, close), a download that outlives its row or shares its file name
// with another alarm's, the snapshot preview, and playback in the page's window.
AlarmQueryTestCase {
    name: "AlarmQueryRecords"

    // Downloads go into a folder of this test's working directory, with a blank and a "#"
    // in its name; the working directory is where config/config.ini lives.
    function useRecordFolder() {
        const workDir = configFile.path.replace(/\/config\/config\.ini$/, "");
        settings.recordPath = workDir + "/录像 #1";
        return networkManager.getRecordPath();
    }

    // SHA-1 of what the server serves for a record.
    function servedChecksum(path) {
        const request = new XMLHttpRequest();
        request.open("GET", testServer.url(path));
        request.responseType = "arraybuffer";
        request.send();
        tryCompare(request, "readyState", XMLHttpRequest.DONE, patience);
        compare(request.status, 200);
        return testKit.checksum(request.response);
    }

    function downloadPopup(row) {
        const popup = findChild(row, "downloadPopup");
        verify(popup, "download popup");
        return popup;
    }

    // The file that the download of alarm `i` of alarms() writes.
    function recordFile(folder, i) {
        return folder + "通道-" + i + "-" + (2000 + i) + "-2026-12-01-10-" + String(i).padStart(2, "0") + "-00.mp4";
    }

    function test_downloads() {
        const page = openPage(alarms(12));
        const folder = useRecordFolder();
        const served = servedChecksum("/media/record.mp4");
        testServer.clearLog();

        // Success: the served bytes under the alarm's name, its folder opened as a file:
        // address (not the bare path), the popup closed, the file kept.
        let row = rowAt(page, 0);
        let popup = downloadPopup(row);
        mouseClick(findChild(row, "downloadButton"));
        tryCompare(openedUrls, "count", 1, patience);
        const url = openedUrls.urls[0];
        verify(url.startsWith("file:///"), url);
        compare(qmlApi.urlToLocalFile(url), folder);
        compare(testKit.fileChecksum(recordFile(folder, 1)), served);
        tryCompare(popup, "visible", false, patience);
        compare(popup.progress, 0);
        compare(testKit.fileChecksum(recordFile(folder, 1)), served, "closing after success keeps the file");
        compare(testServer.requests("/download/alarm/1.mp4").length, 1);

        // A second click while the first download runs: refused in the debug output, one
        // request, the running download goes on to one whole file.
        testServer.setFault("/download/alarm/3.mp4", { delayMs: 3000, remainingHits: 1 });
        row = rowAt(page, 2);
        popup = downloadPopup(row);
        mouseClick(findChild(row, "downloadButton"));
        waitForRequests("/download/alarm/3.mp4", 1);
        mouseClick(findChild(row, "downloadButton"));
        tryVerify(() => testKit.messages().some(line => line.includes("录像正在下载")), patience, "second download refused");
        compare(popup.visible, true);
        compare(page.downloads.isRunning(page.downloadKey("通道 3", 2003, "2026-12-01 10:03:00")), true);
        tryCompare(openedUrls, "count", 2, patience);
        compare(testKit.fileChecksum(recordFile(folder, 3)), served);
        compare(testServer.requests("/download/alarm/3.mp4").length, 1);
        tryCompare(popup, "visible", false, patience);
        compare(qmlApi.getAllFileNames(folder, ["*"]).length, 2, "no second file, no leftovers");

        // Stop: without an announced length the bar stays at 0 (no division by -1), the
        // partial file goes, the popup stays open, and its button, with nothing left to
        // stop, closes it.
        testServer.setFault("/download/alarm/2.mp4", { slowChunkDelayMs: 2 });
        row = rowAt(page, 1);
        popup = downloadPopup(row);
        mouseClick(findChild(row, "downloadButton"));
        tryCompare(popup, "opened", true, patience);
        waitForRequests("/download/alarm/2.mp4", 1);
        wait(300);
        compare(popup.progress, 0);
        compare(findChild(popup, "downloadProgressBar").value, 0);
        const key = page.downloadKey("通道 2", 2002, "2026-12-01 10:02:00");
        verify(page.downloads.isRunning(key));
        const button = findChild(popup, "stopDownloadButton");
        compare(button.text, "停止下载");
        mouseClick(button);
        tryVerify(() => !page.downloads.isRunning(key), patience, "stopped");
        compare(popup.visible, true);
        compare(testKit.fileChecksum(recordFile(folder, 2)), "");
        compare(qmlApi.getAllFileNames(folder, ["*"]).length, 2);
        compare(button.text, "关闭");
        mouseClick(button);
        tryCompare(popup, "visible", false, patience);
        compare(openedUrls.count, 2);

        // Closing the popup stops its download the same way.
        mouseClick(findChild(row, "downloadButton"));
        waitForRequests("/download/alarm/2.mp4", 2);
        tryCompare(popup, "opened", true, patience);
        verify(page.downloads.isRunning(key));
        popup.close();
        tryVerify(() => !page.downloads.isRunning(key), patience, "closing stops");
        compare(qmlApi.getAllFileNames(folder, ["*"]).length, 2);
        testServer.clearFaults();
    }

    // A failed download of an alarm's record says why in its popup, which stays open and
    // names the alarm in its title, as the log line does, its button then reading what it
    // does; a new download clears it and brings the record, again over itself, also under
    // a channel name of 100 CJK characters (the title cut in the name, the time whole). A
    // folder that cannot be written fails at once, naming the folder.
    function test_failureShown() {
        const longName = "通".repeat(100);
        const page = openPage(alarms(12, i => i === 1 ? { ChannelName: longName } : {}));
        settings.recordPath = "/proc/zelka-nowhere";
        const refused = downloadPopup(rowAt(page, 1));
        testKit.clearMessages();
        mouseClick(findChild(rowAt(page, 1), "downloadButton"));
        tryCompare(refused, "opened", true, patience);
        const text = "下载失败：下载文件夹无法写入\n/proc/zelka-nowhere/record/download";
        compare(findChild(refused, "downloadMessage").text, text);
        compare(refused.title, "下载录像: [通道 2]-2026-12-01 10:02:00");
        verify(testKit.messages().some(line => line.includes("download popup: 下载录像: [通道 2]-2026-12-01 10:02:00 | " + text)),
               testKit.messages().filter(line => line.includes("download popup:")).join("; "));
        compare(testServer.requests("/download/alarm/2.mp4").length, 0);
        compare(findChild(refused, "stopDownloadButton").text, "关闭");
        mouseClick(findChild(refused, "stopDownloadButton"));
        tryCompare(refused, "visible", false, patience);

        const folder = useRecordFolder();
        testServer.setFault("/download/alarm/1.mp4", { status: 500, body: "" });
        const popup = downloadPopup(rowAt(page, 0));
        mouseClick(findChild(rowAt(page, 0), "downloadButton"));
        tryVerify(() => findChild(popup, "downloadMessage").text !== "", patience, "the failure shown");
        tryCompare(popup, "opened", true, patience);
        wait(200);
        verify(popup.opened, "the popup stays open");
        compare(findChild(popup, "stopDownloadButton").text, "关闭");
        compare(popup.title, "下载录像: [" + longName + "]-2026-12-01 10:01:00");
        verifyTitleKeepsItsEnd(popup, "2026-12-01 10:01:00");
        testServer.clearFaults();
        // 73 characters (219 bytes) and the 29 after them: 248 bytes.
        const file = folder + "通".repeat(73) + "-2001-2026-12-01-10-01-00.mp4";
        const served = servedChecksum("/media/record.mp4");
        for (let download = 1; download <= 2; ++download) {
            mouseClick(findChild(rowAt(page, 0), "downloadButton"));
            tryCompare(openedUrls, "count", download, patience);
            compare(findChild(popup, "downloadMessage").text, "");
            compare(testKit.fileChecksum(file), served);
            tryCompare(popup, "visible", false, patience);
        }
        compare(qmlApi.getAllFileNames(folder, ["通通*"]).length, 1, "one file of the alarm, no leftovers");
    }

    // Every reply rebuilds the rows: the download runs on, the new row shows its popup
    // with the progress, and its stop button stops it.
    function test_downloadOutlivesItsRow() {
        const page = openPage(alarms(25));
        const folder = useRecordFolder();
        testServer.setFault("/download/alarm/4.mp4", { slowChunkDelayMs: 1, slowWithLength: true });
        const key = page.downloadKey("通道 4", 2004, "2026-12-01 10:04:00");
        const oldPopup = downloadPopup(rowAt(page, 3));
        mouseClick(findChild(rowAt(page, 3), "downloadButton"));
        tryVerify(() => oldPopup.progress > 0, patience, "progress reported");
        compare(findChild(oldPopup, "downloadProgressBar").value, oldPopup.progress);

        mouseClick(findChild(page, "rightPageButton"));
        settle(page, 2, 10);
        tryVerify(() => idsOnScreen(page)[0] === 11, patience, "second page shown");
        verify(page.downloads.isRunning(key), "the row went, its download did not");
        const before = page.downloads.progress(key);
        page.recalcModel();
        mouseClick(findChild(page, "leftPageButton"));
        settle(page, 4, 10);
        tryVerify(() => idsOnScreen(page)[0] === 1, patience, "back on the first page");

        const popup = downloadPopup(rowAt(page, 3));
        verify(popup !== oldPopup);
        tryCompare(popup, "opened", true, patience);
        tryVerify(() => popup.progress > before, patience, "the new row follows the download");
        compare(findChild(popup, "downloadProgressBar").value, popup.progress);
        verify(!downloadPopup(rowAt(page, 4)).visible, "other rows show nothing");
        mouseClick(findChild(popup, "stopDownloadButton"));
        tryVerify(() => !page.downloads.isRunning(key), patience, "stopped");
        compare(popup.progress, 0);
        compare(popup.visible, true);
        compare(qmlApi.getAllFileNames(folder, ["*"]), []);
        compare(openedUrls.count, 0);
        testServer.clearFaults();
    }

    // Two alarms of one channel at one second share the file name: the second's start is
    // refused and says so in its popup, whose button closes it and leaves the first's
    // download running; only the first's row, made again, shows that download again.
    function test_sharedFileName() {
        const page = openPage(alarms(25, i => i === 6 ? { ChannelName: "通道 5", ChannelID: 2005,
                                                          AlarmTime: "2026-12-01 10:05:00" } : {}));
        const folder = useRecordFolder();
        testServer.setFault("/download/alarm/5.mp4", { slowChunkDelayMs: 1, slowWithLength: true });
        const key = page.downloadKey("通道 5", 2005, "2026-12-01 10:05:00");
        const popup = downloadPopup(rowAt(page, 4));
        mouseClick(findChild(rowAt(page, 4), "downloadButton"));
        tryVerify(() => popup.progress > 0, patience, "progress reported");
        compare(findChild(popup, "downloadMessage").text, "");

        const refused = downloadPopup(rowAt(page, 5));
        testKit.clearMessages();
        mouseClick(findChild(rowAt(page, 5), "downloadButton"));
        tryCompare(refused, "opened", true, patience);
        verify(testKit.messages().some(line => line.includes("录像正在下载")));
        compare(findChild(refused, "downloadMessage").text, "录像正在下载");
        compare(findChild(refused, "downloadProgressBar").value, 0);
        compare(findChild(refused, "stopDownloadButton").text, "关闭");
        mouseClick(findChild(refused, "stopDownloadButton"));
        tryCompare(refused, "visible", false, patience);
        wait(200);
        verify(page.downloads.isRunning(key), "the first alarm's download runs on");
        const before = popup.progress;
        tryVerify(() => popup.progress > before, patience, "and reports");
        compare(testServer.requests("/download/alarm/6.mp4").length, 0);

        mouseClick(findChild(page, "rightPageButton"));
        settle(page, 2, 10);
        tryVerify(() => idsOnScreen(page)[0] === 11, patience, "second page shown");
        mouseClick(findChild(page, "leftPageButton"));
        settle(page, 3, 10);
        tryVerify(() => idsOnScreen(page)[0] === 1, patience, "back on the first page");
        const fresh = downloadPopup(rowAt(page, 4));
        tryCompare(fresh, "opened", true, patience);
        verify(!downloadPopup(rowAt(page, 5)).opened, "the other alarm's row shows nothing");
        mouseClick(findChild(fresh, "stopDownloadButton"));
        tryVerify(() => !page.downloads.isRunning(key), patience, "stopped by its own row");
        compare(testKit.fileChecksum(recordFile(folder, 5)), "");
        testServer.clearFaults();
    }

    // The preview beside the thumbnail fetches the snapshot on every entry.
    function test_preview() {
        const page = openPage(alarms(10));
        const preview = findChild(page, "snapPopup");
        const snapCount = () => testServer.requests("/snap/alarm/1.h265").length;
        tryCompare(findChild(rowAt(page, 0), "snapImage"), "snapValid", true, patience);
        const thumbnails = snapCount();

        const cell = findChild(rowAt(page, 0), "snapCell");
        mouseMove(cell, cell.width / 2, cell.height / 2);
        tryCompare(preview, "opened", true, patience);
        const corner = cell.mapToItem(page, 0, 0);
        compare(preview.width, 600 * s);
        compare(preview.height, 500 * s);
        compare(preview.x, corner.x - preview.width);
        compare(preview.y, corner.y);
        tryVerify(() => snapCount() === thumbnails + 1, patience, "the preview fetches the picture");
        mouseMove(page, 10, 10);
        tryCompare(preview, "visible", false, patience);
        mouseMove(cell, cell.width / 2, cell.height / 2);
        tryCompare(preview, "opened", true, patience);
        tryVerify(() => snapCount() === thumbnails + 2, patience, "the second entry fetches again");

        // A cell near the bottom: the preview stands above it.
        const low = findChild(rowAt(page, 9), "snapCell");
        mouseMove(low, low.width / 2, low.height / 2);
        const lowCorner = low.mapToItem(page, 0, 0);
        verify(lowCorner.y + preview.height > page.height);
        tryCompare(preview, "y", lowCorner.y - preview.height, patience);
        tryVerify(() => testServer.requests("/snap/alarm/10.h264").length >= 2, patience);
        mouseMove(page, 10, 10);
        tryCompare(preview, "visible", false, patience);
    }

    // The record plays in the page's window, whose tile outlives the rows; closing the
    // window stops the tile with the stop notice of a playback without ids.
    function test_play() {
        // The fourth alarm's record and snapshot name another host.
        const stray = testKit.strayAddress();
        const page = openPage(alarms(4, i => i === 2 ? { ChannelName: "Gate 1" }
                                           : i === 4 ? { AlarmRecord: "@" + stray + "/download/alarm/4.mp4",
                                                         AlarmSnap: "//" + stray + "/snap/alarm/4.h264" }
                                           : {}));
        const popup = findChild(page, "playAlarmPopup");
        const tile = findChild(popup, "playAlarmView");
        verify(popup && tile);
        compare(popup.visible, false);
        compare(tile.streamType, 1);
        const address = path => "http://" + testServer.host + ":" + testServer.port + path;

        mouseClick(findChild(rowAt(page, 1), "playButton"));
        tryCompare(popup, "visible", true, patience);
        compare(popup.title, "告警通道: Gate 1 (2026-12-01 10:02:00)");
        compare(tile.videoUrl, address("/download/alarm/2.mp4"));
        compare(popup.width, 860 * s);
        compare(popup.height, 560 * s);
        const area = findChild(popup, "PopupWindowContent");
        const corner = tile.mapToItem(area, 0, 0);
        compare([corner.x, corner.y, tile.width, tile.height], [2 * s, 2 * s, area.width - 4 * s, area.height - 4 * s]);
        const video = findChild(tile, "cameraLoader");
        tryVerify(() => video.item && video.item.videoProvider.sourceValid, patience, "the record plays");

        // Another row's play switches the window to its record; a new query keeps it.
        mouseClick(findChild(rowAt(page, 0), "playButton"));
        compare(popup.title, "告警通道: 通道 1 (2026-12-01 10:01:00)");
        compare(tile.videoUrl, address("/download/alarm/1.mp4"));
        testServer.clearLog();
        page.recalcModel();
        settle(page, 1, 4);
        compare(tile.videoUrl, address("/download/alarm/1.mp4"));
        compare(popup.visible, true);

        // The alarm whose paths name another host: its play changes nothing, and neither
        // its thumbnail nor its record is asked of that host.
        tryCompare(findChild(rowAt(page, 2), "snapImage"), "snapValid", true, patience);
        mouseClick(findChild(rowAt(page, 3), "playButton"));
        wait(200);
        compare(popup.title, "告警通道: 通道 1 (2026-12-01 10:01:00)");
        compare(tile.videoUrl, address("/download/alarm/1.mp4"));
        compare(findChild(rowAt(page, 3), "snapImage").snapValid, false);
        compare(testKit.strayConnections(), 0);

        mouseClick(findChild(popup, "PopupCloseButton"));
        tryCompare(tile, "videoUrl", "", patience);
        const stop = waitForRequests("/api/v1/devices/stopchannelstream", 1)[0].items;
        compare([stop.device, stop.channel, stop.stream_type], ["-1", "-1", "playback"]);
        tryCompare(popup, "visible", false, patience);
        compare(tile.title, "");
    }
}
