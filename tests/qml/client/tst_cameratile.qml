import QtQuick
import QtTest
import ".." as Shared

// The camera tile against the test server's real streams: live set-up and its late
// replies, keepalive, record playback with seeking, and the layers that show its state.
CameraTileTestCase {
    id: testCase
    name: "CameraTile"

    SignalSpy {
        id: finishedSpy
        signalName: "replayFinished"
    }

    Shared.FadeRecorder {
        id: plateFade
    }

    Shared.FadeRecorder {
        id: columnFade
    }

    Shared.FadeRecorder {
        id: barFade
    }

    Shared.FadeRecorder {
        id: panelFade
    }

    function test_liveSetUpAndStop() {
        const tile = makeTile();
        tile.playChannel(gate);
        // Title, ids and snapshot switch before any reply.
        compare(tile.title, "东门入口");
        compare(tile.deviceId, 1);
        compare(tile.channelId, 101);
        compare(tile.snapUrl, "/snap/101.h264");
        tryVerify(() => tile.videoUrl !== "", patience);
        const log = testServer.requests().filter(r => r.path === "/api/v1/gettoken" || r.path === "/api/v1/devices/channelstream");
        compare(log.length, 2);
        compare(log[0].path, "/api/v1/gettoken");
        compare(log[0].items.channel, "101");
        compare(log[1].path, "/api/v1/devices/channelstream");
        compare(log[1].items.token, tile.token);
        verify(tile.token.startsWith("play-101-"), tile.token);
        compare(log[1].items.device, "1");
        compare(log[1].items.protocol, "RTSP");
        verify(tile.videoUrl.startsWith("rtsp://127.0.0.1:" + testServer.rtspPort + "/live/"), tile.videoUrl);
        compare(tile.keepaliveUrl, "/api/v1/devices/channelstream");
        verify(findChild(tile, "keepaliveTimer").running);
        tryVerify(() => provider(tile).sourceValid, patience, "picture decoded");
        tryCompare(tile, "showNoSignal", false, patience);
        // The stop names the old channel and kind; the next channel takes over at once.
        tile.playChannel(parking);
        compare(tile.channelId, 102);
        compare(tile.title, "西门停车场");
        compare(tile.token, "");
        tryVerify(() => items("/api/v1/devices/stopchannelstream").some(i => i.channel === "101"), patience);
        const stop = items("/api/v1/devices/stopchannelstream").find(i => i.channel === "101");
        compare(stop.device, "1");
        compare(stop.stream_type, "play");
        tryVerify(() => tile.videoUrl !== "" && tile.token.startsWith("play-102-"), patience);
        playLive(tile, parking);
        // A record that is null or undefined changes nothing.
        tile.playChannel(null);
        tile.playChannel(undefined);
        compare(tile.channelId, 102);
        verify(tile.videoUrl !== "");
        // A live stream has no length: the bar stays hidden while the tile is hovered.
        tile.exitTimer.retime();
        wait(400);
        verify(!findChild(tile, "progressControl").visible);
        verify(findChild(tile, "statisticsLabel").shown);
    }

    // Stream addresses may carry a camera's credentials or a play token: the tile logs
    // them through the client's one mask.
    function test_streamAddressesAreLoggedMasked() {
        compare(networkManager.maskedUrl("rtsp://admin:pw-secret@10.0.0.5:554/live?Token=tok-secret&a=1&password=pw2"),
                "rtsp://***@10.0.0.5:554/live?Token=***&a=1&password=***");
        compare(networkManager.maskedUrl("/api/v1/devices/channelstream"), "/api/v1/devices/channelstream");
        compare(networkManager.maskedUrl(""), "");
        verify(testServer.changeData({Channels: [{ChannelID: 101, ParentDeviceID: 1, Name: "东门入口", Online: 1,
                                                  Enable: 1, _Stream: "h264?token=tok-secret&password=pw-secret"}]}));
        const tile = makeTile();
        testKit.clearMessages();
        tile.playChannel(gate);
        tryVerify(() => tile.videoUrl.indexOf("token=tok-secret") > 0, patience);
        const lines = testKit.messages().filter(line => line.indexOf("/live/h264") >= 0);
        verify(lines.length > 0, "the address is logged");
        verify(lines.some(line => line.indexOf("/live/h264?token=***&password=***") >= 0), lines.join("\n"));
        compare(lines.filter(line => line.indexOf("tok-secret") >= 0 || line.indexOf("pw-secret") >= 0), []);
    }

    // A stream address the server answers must be a network one: a device file or a
    // relative path is refused before the tile, which opens nothing.
    function test_localStreamAddressesAreRefused_data() {
        return [{ tag: "device file", address: "/dev/zero" }, { tag: "relative path", address: "media/clip.mp4" }];
    }

    function test_localStreamAddressesAreRefused(data) {
        const tile = makeTile();
        testServer.setFault("/api/v1/devices/channelstream",
                            { status: 200, body: JSON.stringify({ ZelkaVSS: { Body: { URL: data.address, KeepaliveURL: "k" } } }) });
        testKit.clearMessages();
        tile.playChannel(gate);
        tryVerify(() => testKit.messages().some(line => line.indexOf("not a network address") >= 0), patience,
                  "the refusal is logged");
        compare(tile.videoUrl, "");
        verify(!provider(tile) || provider(tile).videoUrl === "", "the video item got no address");
        compare(testKit.messages().filter(line => line.indexOf("startPlay") >= 0), []);
    }

    function test_lateRepliesAreDropped() {
        const tile = makeTile();
        // A token reply of a channel left arrives after the next channel's set-up.
        testServer.setFault("/api/v1/gettoken", { delayMs: 1500, remainingHits: 1 });
        tile.playChannel(gate);
        tile.playChannel(parking);
        tryVerify(() => tile.videoUrl !== "", patience);
        wait(2000);
        let streams = items("/api/v1/devices/channelstream");
        compare(streams.length, 1);
        compare(streams[0].channel, "102");
        compare(tile.channelId, 102);
        verify(tile.token.startsWith("play-102-"));

        // stopVideo before the stream reply: no address, no keepalive.
        tile.stopChannel();
        testServer.clearLog();
        testServer.setFault("/api/v1/devices/channelstream", { delayMs: 1000, remainingHits: 1 });
        tile.playChannel(gate);
        waitForRequests("/api/v1/devices/channelstream", 1);
        tile.stopVideo();
        wait(1800);
        compare(tile.videoUrl, "");
        verify(!findChild(tile, "keepaliveTimer").running);
        compare(tile.channelId, 101);

        // stopVideo before the token reply: no stream request at all.
        testServer.clearLog();
        testServer.setFault("/api/v1/gettoken", { delayMs: 800, remainingHits: 1 });
        tile.playChannel(gate);
        tile.stopVideo();
        wait(1500);
        compare(items("/api/v1/devices/channelstream").length, 0);
        compare(tile.token, "");

        // Two quick plays of one channel: only the last set-up asks for a stream.
        testServer.clearLog();
        tile.playChannel(gate);
        tile.playChannel(gate);
        tryVerify(() => tile.videoUrl !== "", patience);
        wait(1000);
        compare(items("/api/v1/gettoken").length, 2);
        compare(items("/api/v1/devices/channelstream").length, 1);

        // A failed token request leaves the tile waiting with its snapshot.
        tile.stopChannel();
        testServer.clearLog();
        testServer.setFault("/api/v1/gettoken", { status: 500, body: "broken" });
        tile.playChannel(parking);
        waitForRequests("/api/v1/gettoken", 1);
        wait(500);
        compare(tile.videoUrl, "");
        compare(tile.channelId, 102);
        compare(tile.snapUrl, "/snap/102.h265");
        verify(videoLayer(tile).active);
    }

    function test_repliesToADestroyedTile() {
        const tile = makeTile();
        testServer.setFault("/api/v1/gettoken", { delayMs: 500, remainingHits: 1 });
        tile.playChannel(gate);
        tile.parent.destroy();
        wait(1200);
        const other = makeTile();
        testServer.setFault("/api/v1/devices/channelstream", { delayMs: 500, remainingHits: 1 });
        other.playChannel(parking);
        waitForRequests("/api/v1/devices/channelstream", 1);
        other.parent.destroy();
        wait(1200);
        compare(testServer.requests("/api/v1/devices/channelstream").length, 1);
    }

    function test_recordsWithMissingKeys() {
        const tile = makeTile();
        tile.playChannel(gate);
        // A favourite or group record may lack keys: empty texts and ids -1, not the
        // previous channel's values.
        tile.playChannel({ channelID: 102 });
        compare(tile.title, "");
        compare(tile.deviceId, -1);
        compare(tile.channelId, 102);
        compare(tile.snapUrl, "");
        tile.playChannel({ name: "无通道" });
        compare(tile.title, "无通道");
        compare(tile.channelId, -1);
        compare(tile.deviceId, -1);
        // The token request goes out for -1 as for any id; the stop for ids -1 is sent too.
        tryVerify(() => items("/api/v1/gettoken").some(i => i.channel === "-1"), patience);
        tile.stopVideo();
        tryVerify(() => items("/api/v1/devices/stopchannelstream").some(i => i.channel === "-1" && i.device === "-1"
                                                                        && i.stream_type === "play"), patience);
        tile.streamType = 1;
        testServer.clearLog();
        tile.stopVideo();
        tryVerify(() => items("/api/v1/devices/stopchannelstream").some(i => i.stream_type === "playback"), patience);
    }

    function test_keepalive() {
        const tile = makeTile();
        const timer = findChild(tile, "keepaliveTimer");
        compare(timer.interval, 50000);
        verify(timer.repeat);
        verify(!timer.running);
        tile.playChannel(gate);
        tryVerify(() => timer.running, patience);
        // Fired through the timer itself, with the tile's values of that moment.
        timer.interval = 100;
        timer.restart();
        const sent = waitForRequests("/api/v1/devices/channelstream", 3);
        const keepalive = sent.map(r => r.items).filter(i => i.type === "keepalive");
        verify(keepalive.length >= 1);
        compare(keepalive[0].device, "1");
        compare(keepalive[0].channel, "101");
        compare(keepalive[0].token, tile.token);
        tile.stopVideo();
        verify(!timer.running);
        const count = items("/api/v1/devices/channelstream").length;
        wait(500);
        compare(items("/api/v1/devices/channelstream").length, count);
    }

    function test_recordPlayback() {
        const tile = makeTile();
        finishedSpy.target = tile;
        finishedSpy.clear();
        tile.streamType = 1;
        tile.__replay_first = true;
        tile.__replay_start_progress = 0.25;
        tile.title = "录像";
        tile.videoUrl = testServer.url("media/record.mp4");
        tryVerify(() => provider(tile) && provider(tile).sourceValid, patience, "record decoded");
        verify(!tile.__replay_first);
        const info = provider(tile).videoInfo;
        tryCompare(info, "duration", 10, patience);
        // The start seek: mirrored progress begins at about a quarter of the record.
        tryVerify(() => tile.progress >= 2, patience, "progress mirrored after the seek");
        verify(tile.progress <= 5, "progress " + tile.progress);
        // Asking for a start position while the record plays seeks at once.
        tile.__replay_start_progress = 0.6;
        tile.__replay_first = true;
        verify(!tile.__replay_first);
        tryVerify(() => tile.progress >= 5, patience, "seeked to 6 s");
        // Hovered, the bar shows and follows the player.
        tile.exitTimer.retime();
        const bar = findChild(tile, "progressControl");
        tryCompare(bar, "visible", true, patience);
        const slider = findChild(tile, "progressSlider");
        tryVerify(() => Math.abs(slider.value - info.progress / 10) < 0.15, patience);
        compare(findChild(tile, "progressTime").text, bar.formatTime(info.progress) + " / 00:00:10");
        // A press on the slider seeks there.
        mousePress(slider, slider.leftPadding + slider.availableWidth * 0.3, slider.height / 2);
        mouseRelease(slider, slider.leftPadding + slider.availableWidth * 0.3, slider.height / 2);
        tryVerify(() => tile.progress >= 2 && tile.progress <= 4, patience, "seeked back to 3 s");
        // The end of the record is reported; the tile stays as it is.
        finishedSpy.wait(patience);
        compare(finishedSpy.count, 1);
        compare(tile.videoUrl, testServer.url("media/record.mp4"));
        // A later record of the same tile starts without a seek and mirrors at once.
        tile.stopChannel();
        verify(!tile.__replay_first);
        compare(bar.formatTime(3725), "01:02:05");
        compare(bar.formatTime(360000), "100:00:00");
        compare(bar.formatTime(0), "00:00:00");
    }

    function test_layers() {
        const tile = makeTile();
        const loader = videoLayer(tile);
        verify(!loader.active);
        verify(findChild(tile, "noSignal").visible);
        // Snapshot only: the layer exists, the picture is decoded, no loading animation.
        tile.snapUrl = "/snap/101.h264";
        verify(loader.active);
        tryVerify(() => findChild(loader.item, "snapItem") && findChild(loader.item, "snapItem").snapValid, patience);
        verify(!inLayer(tile, "loadingLoader").active);
        verify(tile.showNoSignal);
        tile.snapUrl = "";
        verify(!loader.active);

        // Playing hides snapshot and loading animation; stopVideo brings the snapshot back.
        playLive(tile, gate);
        tryCompare(inLayer(tile, "snapLoader"), "active", false, patience);
        tryCompare(inLayer(tile, "loadingLoader"), "active", false, patience);
        tile.fillMode = 1;
        tile.videoInfoChecked = true;
        tile.stopVideo();
        verify(loader.active);
        verify(!provider(tile).sourceValid);
        tryVerify(() => findChild(loader.item, "snapItem") && findChild(loader.item, "snapItem").snapValid, patience);
        compare(tile.title, "东门入口");
        compare(tile.channelId, 101);
        compare(tile.fillMode, 1);

        // stopChannel empties the tile; the layer going away resets its switches.
        tile.__replay_first = false;
        tile.stopChannel();
        verify(!loader.active);
        compare(tile.fillMode, 0);
        verify(!tile.videoInfoChecked);
        verify(tile.showNoSignal);
        compare(tile.title, "");
        compare(tile.deviceId, -1);
        compare(tile.channelId, -1);
        compare(tile.keepaliveUrl, "/api/v1/devices/channelstream");
        verify(!tile.__replay_first);

        // An address that never plays keeps the loading animation up, without a limit.
        tile.videoUrl = "rtsp://127.0.0.1:1/nothing";
        tryCompare(inLayer(tile, "loadingLoader"), "active", true, patience);
        wait(1500);
        verify(inLayer(tile, "loadingLoader").active);
        verify(tile.showNoSignal);
        verify(!inLayer(tile, "snapLoader").active);
    }

    // Out of sight (a hidden page, under a maximised tile) a tile given a channel decodes
    // nothing, so its loading animation would run on unseen until it shows again: it
    // waits for the tile to show, then runs until the first picture.
    function test_loadingOnlyWhileShown() {
        const tile = makeTile();
        const host = tile.parent;
        host.visible = false;
        tile.playChannel(gate);
        tryVerify(() => tile.videoUrl !== "", patience, "stream address accepted");
        const loading = inLayer(tile, "loadingLoader");
        verify(!loading.active, "no animation on a hidden page");
        compare(loading.opacity, 1, "no fade out of sight either");
        host.visible = true;
        verify(loading.active, "shown at once");
        verify(loading.item.playing);
        tile.videoVisible = false;
        verify(!loading.active, "no animation under a maximised tile");
        tile.videoVisible = true;
        verify(loading.active);
        tryVerify(() => provider(tile).sourceValid, patience, "picture decoded");
        tryCompare(loading, "active", false, patience);
    }

    function test_statisticsColoursAndText() {
        const tile = makeTile();
        tile.snapUrl = "/snap/101.h264";
        const label = inLayer(tile, "statisticsLabel");
        // Decoding behind outweighs the delay; the boundaries are strict on the low side.
        compare(label.statisticsColour(14, 25, 10), "red");
        compare(label.statisticsColour(15, 25, 10), "#00ff00");
        compare(label.statisticsColour(25, 25, 99), "#00ff00");
        compare(label.statisticsColour(25, 25, 100), "yellow");
        compare(label.statisticsColour(25, 25, 999), "yellow");
        compare(label.statisticsColour(25, 25, 1000), "red");
        compare(label.statisticsColour(25, 25, -1), "red");
        compare(label.statistics(25, 25, 3000), "[帧率: 25 / 25 延时: >3000ms]");
        compare(label.statistics(12, 25, 40), "[帧率: 12 / 25 延时: 40ms]");
        // Hidden, the label keeps its texts; shown, a fresh item has its start delay of
        // 3000 ms, in red.
        compare(findChild(label, "statisticsText").text, "");
        label.shown = true;
        verify(findChild(label, "statisticsText").text.endsWith(" 延时: >3000ms]"), findChild(label, "statisticsText").text);
        compare(findChild(label, "statisticsText").color, Qt.color("red"));
        compare(findChild(label, "statisticsTitle").color, textColor);
    }

    function test_overlaysHideAfterPointerRests() {
        // Away from where the tile shows: a tile made under the pointer is hovered at once.
        mouseMove(testCase, 1300, 850);
        const tile = makeTile();
        playLive(tile, gate);
        const label = inLayer(tile, "statisticsLabel");
        const column = findChild(label, "statisticsColumn");
        const timer = findChild(tile, "exitTimer");
        compare(timer.interval, 2000);
        // Plate and texts fade in, visibly.
        plateFade.watched = findChild(label, "statisticsPlate");
        columnFade.watched = column;
        plateFade.clear();
        columnFade.clear();
        verify(!tile.hovered);
        mouseMove(tile, 200, 200);
        verify(tile.hovered);
        tryCompare(column, "opacity", 1, patience);
        tryCompare(findChild(label, "statisticsPlate"), "opacity", 0.5, patience);
        verify(plateFade.between > 0, "the plate faded in");
        verify(columnFade.between > 0, "the texts faded in");
        const start = Date.now();
        mouseMove(tile, 210, 210);
        tryCompare(tile, "hovered", false, patience);
        verify(Date.now() - start >= 1900, "hidden after " + (Date.now() - start) + " ms");
        tryCompare(column, "visible", false, patience);
        tryCompare(findChild(label, "statisticsPlate"), "visible", false, patience);
        // Leaving the tile keeps them up for another while.
        mouseMove(tile, 220, 220);
        mouseMove(testCase, 1300, 850);
        verify(tile.hovered);
        tryCompare(tile, "hovered", false, patience);
    }

    // The tool bar, by the tile's width, and the statistics overlay fade in as they fade
    // out: their opacity, which their visibility follows, passes through the values
    // between. (An animator writes it once, at its end: they stayed hidden for the fade's
    // time, then popped in whole.)
    function test_overlaysFadeIn_data() {
        return [
            { tag: "narrow", width: 400, height: 240, bar: "narrowBar" },
            { tag: "wide", width: 800, height: 460, bar: "wideBar" }
        ];
    }

    function test_overlaysFadeIn(data) {
        mouseMove(testCase, 1300, 850);
        const tile = makeTile(data.width, data.height);
        playLive(tile, gate);
        const bar = inLayer(tile, data.bar);
        verify(bar.active);
        barFade.watched = bar;
        barFade.clear();
        verify(!bar.visible);
        mouseMove(tile, 100, 100);
        tryCompare(bar, "opacity", 1, patience);
        verify(barFade.between > 0, "the bar faded in");
        const panel = inLayer(tile, "videoInfoPanel");
        panelFade.watched = panel;
        panelFade.clear();
        tile.videoInfoChecked = true;
        tryCompare(panel, "opacity", 1, patience);
        verify(panelFade.between > 0, "the statistics overlay faded in");
    }
}
