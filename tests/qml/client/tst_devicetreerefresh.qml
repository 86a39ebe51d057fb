import QtQuick
import QtTest

// The home page's device tree on large sites and over device-list refreshes: rows are
// made only for what shows, and an open device, its open channel and the current row
// keep their state, their height and their place while the new lists are on the way.
HomeDeviceTreeTestCase {
    name: "HomeDeviceTreeRefresh"

    // A site of 40 devices of 50 channels (2,000 rows, 40 screens; the benchmark's 10,000
    // outlast a wait under the sanitizers): rows exist for what the tree shows, not for
    // every channel, also with every device open. An open device and its current channel
    // come back as they were when its row scrolls away and back, and after a new device
    // list.
    function test_largeSiteMakesRowsOnlyForTheScreen() {
        const devices = [];
        const channels = [];
        for (let d = 1; d <= 40; ++d) {
            devices.push(device(d, "站点" + d));
            for (let c = 0; c < 50; ++c)
                channels.push(channel(d * 100 + c, d, "通道" + d + "-" + c));
        }
        const data = { Devices: devices, Channels: channels };
        const tree = openTree(data);
        const list = findChild(tree, "listView");
        compare(list.count, devices.length);
        const closedRows = rowsMade(tree);
        verify(closedRows >= list.height / (30 * s) && closedRows < 60, "rows made: " + closedRows);

        // The list keeps its current row's object alive: another device is current.
        const first = deviceRow(tree, 1);
        expand(first);
        clickText(childRow(first, 3));
        clickText(deviceRow(tree, 0));
        // The open device's rows on screen and a few ahead, not its 50.
        verify(rowsMade(tree) <= closedRows + 30, "rows made: " + rowsMade(tree));
        for (let i = 0; i < devices.length; ++i)
            tree.setRowOpen(tree.deviceKey(deviceManager.deviceList[i]), true);
        // Device 0 above grows while the view stands on device 1: the view would then
        // show device 0's channels before any new list came.
        settleRows(tree);
        verify(rowsMade(tree) < 100, "all open, rows made: " + rowsMade(tree));

        list.positionViewAtEnd();
        tryVerify(() => list.itemAtIndex(1) === null, patience, "the open device's row went");
        verify(rowsMade(tree) < 100, "at the end, rows made: " + rowsMade(tree));
        mouseMove(tree, tree.width / 2, -40);
        list.positionViewAtIndex(1, ListView.Beginning);
        const back = deviceRow(tree, 1);
        verify(back !== first, "made again");
        verify(back.expanded);
        compare(channelList(back).currentIndex, 3);
        compare(piece(childRow(back, 3), "textArea").color, checkedColor);
        compare(piece(childRow(back, 0), "textArea").color, Qt.rgba(0, 0, 0, 0));

        // Scrolled into the open device: its rows stand where the whole list would put
        // them, and those far above the screen are not made.
        list.contentY = back.y + 30 * s + 20 * 30 * s;
        const backChannels = channelList(back);
        tryVerify(() => backChannels.itemAtIndex(20) !== null, patience, "channel 20 was made");
        // (within a pixel: the list places what it has not made by estimated heights)
        fuzzyCompare(backChannels.itemAtIndex(20).mapToItem(list, 0, 0).y, 0, 1);
        verify(backChannels.itemAtIndex(0) === null, "channel 0 was not made");
        list.positionViewAtIndex(1, ListView.Beginning);

        // A new device list: new records, the same state.
        const before = back.theData;
        loadDevices(data);
        compare(list.currentIndex, 0);
        compare(list.indexAt(0, list.contentY), 1, "the view stays");
        list.positionViewAtIndex(0, ListView.Beginning);
        verify(deviceRow(tree, 0).expanded);
        list.positionViewAtIndex(1, ListView.Beginning);
        tryVerify(() => deviceRow(tree, 1).theData !== before, patience, "the rows were rebuilt");
        const rebuilt = deviceRow(tree, 1);
        verify(rebuilt.expanded);
        tryCompare(channelList(rebuilt), "count", 50, patience);
        compare(channelList(rebuilt).currentIndex, 3);
        verify(rowsMade(tree) < 100, "after the refresh, rows made: " + rowsMade(tree));
    }

    // A device of 300 channels whose eleventh shows its 40 sub-channels: rows are made for
    // what the tree shows and its margin, each where the whole list puts it, at the top,
    // inside the open channel, past it and at the end.
    function test_aDeviceShowingSubChannelsIsWindowed() {
        const channels = [channel(21, 2, "球机")];
        for (let c = 0; c < 300; ++c)
            channels.push(channel(1000 + c, 1, "通道" + c, c === 10 ? { Parental: 1 } : {}));
        for (let j = 0; j < 40; ++j)
            channels.push(subChannel(5000 + j, 1010, 1, "子通道" + j));
        const tree = openTree({ Devices: [device(1, "平台"), device(2, "设备B")], Channels: channels });
        const view = tree.listView;
        const big = deviceRow(tree, 0);
        expand(big);
        const opened = childRow(big, 10);
        expand(opened);
        const line = 30 * s;
        const channelTop = i => (i + (i > 10 ? 40 : 0)) * line;
        const area = piece(big, "childArea");
        for (const y of [0, channelTop(11) + 20 * line, channelTop(150), area.height + line - view.height]) {
            view.contentY = big.y + y;
            const list = channelList(big);
            let made = verifyInPlace(tree, list, area, channelTop, "channel at " + y);
            const sub = list.itemAtIndex(10);
            if (sub)
                made += verifyInPlace(tree, channelList(sub), piece(sub, "childArea"), j => j * line, "sub-channel at " + y);
            verify(rowsMade(tree) <= rowsShownWithMargin(tree), "rows made at " + y + ": " + rowsMade(tree));
            verify(made > 0);
        }
        compare(piece(deviceRow(tree, 1), "textArea").mapToItem(area, 0, 0).y, area.height, "the next device");
    }

    // A refresh whose list has a channel before the current one: the mark stays on its
    // channel, and the open device stays open, as tall and where the view showed it,
    // also while its new channels and sub-channels are on the way.
    function test_aRefreshKeepsTheCurrentChannelTheOpenDeviceAndTheView() {
        const devices = [];
        const channels = [subChannel(8021, 802, 8, "子一"), subChannel(8022, 802, 8, "子二")];
        for (let d = 1; d <= 20; ++d) {
            devices.push(device(d, "设备" + d));
            for (let c = 1; c <= 10; ++c)
                channels.push(channel(d * 100 + c, d, "通道" + d + "-" + c, d === 8 && c === 2 ? { Parental: 1 } : {}));
        }
        const tree = openTree({ Devices: devices, Channels: channels });
        const view = tree.listView;
        view.positionViewAtIndex(7, ListView.Beginning);
        let open = deviceRow(tree, 7);
        expand(open);
        expand(childRow(open, 1));
        clickText(childRow(open, 5));
        view.contentY = open.y + 4 * 30 * s + 10;
        const top = open.mapToItem(tree, 0, 0).y;
        const height = open.height;

        channels.splice(2, 0, channel(800, 8, "新通道"));
        verify(testServer.changeData({ Devices: devices, Channels: channels }));
        testServer.setFault("/api/v1/channels", { delayMs: 2500 });
        const before = deviceManager.deviceList[0];
        networkManager.getDeviceList();
        tryVerify(() => deviceManager.deviceList[0] !== before, patience, "the new device list");
        open = deviceRow(tree, 7);
        verify(open.expanded);
        compare(open.height, height, "held while its channels are on the way");
        fuzzyCompare(open.mapToItem(tree, 0, 0).y, top, 1, "where the view showed it");
        let lowest = open.height;
        open.heightChanged.connect(() => lowest = Math.min(lowest, open.height));
        tryCompare(channelList(open), "count", 11, patience);
        const gate = childRow(open, 2);
        tryVerify(() => gate.theData.hasSubChannels, patience, "the sub-channels came");
        testServer.clearFaults();
        tryCompare(open, "height", height + 30 * s, patience);
        compare(lowest, height, "never shorter");
        fuzzyCompare(open.mapToItem(tree, 0, 0).y, top, 1);
        compare(channelList(open).currentIndex, 6);
        compare(deviceManager.deviceList[7].channelList[6].channelID, 806);
        verify(gate.expanded);
    }

    // A second refresh while the first one's channels are still on the way (a small site
    // leaves the transport a free connection for it): the open device and its open channel
    // hold their rows until the newest lists come, never shorter.
    function test_aSecondRefreshBeforeTheChannelsComeHoldsOn() {
        const channels = [subChannel(1021, 102, 1, "子一"), subChannel(1022, 102, 1, "子二"),
                          channel(101, 1, "通道一"), channel(102, 1, "通道二", { Parental: 1 }), channel(201, 2, "通道三")];
        const tree = openTree({ Devices: [device(1, "设备一"), device(2, "设备二")], Channels: channels });
        const open = deviceRow(tree, 0);
        expand(open);
        expand(childRow(open, 1));
        const height = open.height;
        testServer.setFault("/api/v1/channels", { delayMs: 2500 });
        for (let round = 0; round < 2; ++round) {
            const before = deviceManager.deviceList[0];
            networkManager.getDeviceList();
            tryVerify(() => deviceManager.deviceList[0] !== before, patience, "device list " + round);
            compare(deviceRow(tree, 0).height, height, "held after refresh " + round);
        }
        const row = deviceRow(tree, 0);
        let lowest = row.height;
        row.heightChanged.connect(() => lowest = Math.min(lowest, row.height));
        tryVerify(() => deviceManager.deviceList[0].channelList.length === 2 && childRow(row, 1).theData.hasSubChannels,
                  patience, "the newest lists came");
        testServer.clearFaults();
        wait(100);
        compare(lowest, height, "never shorter");
        compare(row.height, height);
    }

    // Each list of a refresh has its own wait: an open channel's sub-channels, asked only
    // once its device's channels came, each list within the wait but the two together
    // past it, hold their rows until they come, never shorter.
    function test_eachListOfARefreshHasItsOwnWait() {
        const channels = [subChannel(1021, 102, 1, "子一"), subChannel(1022, 102, 1, "子二"),
                          channel(101, 1, "通道一"), channel(102, 1, "通道二", { Parental: 1 })];
        const tree = openTree({ Devices: [device(1, "设备一")], Channels: channels });
        tree.holdPatience = patience / 10;
        const open = deviceRow(tree, 0);
        expand(open);
        expand(childRow(open, 1));
        const height = open.height;
        testServer.setFault("/api/v1/channels", { delayMs: tree.holdPatience * 0.6 });
        const before = deviceManager.deviceList[0];
        networkManager.getDeviceList();
        tryVerify(() => deviceManager.deviceList[0] !== before, patience, "the new device list");
        const row = deviceRow(tree, 0);
        let lowest = row.height;
        row.heightChanged.connect(() => lowest = Math.min(lowest, row.height));
        tryVerify(() => deviceManager.deviceList[0].channelList.length === 2 && childRow(row, 1).theData.hasSubChannels,
                  patience, "the lists came");
        testServer.clearFaults();
        wait(100);
        compare(lowest, height, "never shorter");
        compare(row.height, height);
    }

    // The waits run on the tree's clock, not on the wall clock: a row whose list never
    // comes (the open channel's sub-channels come empty) stays held however long the wall
    // clock runs while the tree's clock stands, and goes once that clock has run the
    // patience from when its list was asked for.
    function test_heldRowsWaitOnTheTreesClock() {
        const channels = [subChannel(1021, 102, 1, "子一"), channel(101, 1, "通道一"), channel(102, 1, "通道二", { Parental: 1 })];
        const tree = openTree({ Devices: [device(1, "设备一")], Channels: channels });
        let now = 1000;
        tree.clock = () => now;
        tree.holdPatience = 300;
        const open = deviceRow(tree, 0);
        expand(open);
        expand(childRow(open, 1));
        const height = open.height;
        compare(height, 4 * 30 * s);
        verify(testServer.changeData({ Devices: [device(1, "设备一")], Channels: channels.slice(1) }));
        const before = deviceManager.deviceList[0];
        networkManager.getDeviceList();
        tryVerify(() => deviceManager.deviceList[0] !== before && deviceManager.deviceList[0].channelList.length === 2,
                  patience, "the new channels came");
        now += tree.holdPatience - 1;
        wait(3 * tree.holdPatience);
        const row = deviceRow(tree, 0);
        compare(row.height, height, "held while the tree's clock stands");
        now += 1;
        tryCompare(row, "height", 3 * 30 * s, patience, "let go once the tree's clock ran the patience");
    }

    // Records outlive the trees that wait on them: a tree gone while a refresh's lists are
    // on the way hears nothing of them (no TypeError when they come).
    function test_aTreeGoneBeforeItsListsComeHearsNothing() {
        const channels = [subChannel(1021, 102, 1, "子一"), channel(101, 1, "通道一"), channel(102, 1, "通道二", { Parental: 1 })];
        const tree = openTree({ Devices: [device(1, "设备一")], Channels: channels });
        const open = deviceRow(tree, 0);
        expand(open);
        expand(childRow(open, 1));
        testServer.setFault("/api/v1/channels", { delayMs: 1500 });
        const before = deviceManager.deviceList[0];
        networkManager.getDeviceList();
        tryVerify(() => deviceManager.deviceList[0] !== before, patience, "the new device list");
        tree.parent.destroy();
        tryVerify(() => deviceManager.deviceList[0].channelList.length === 2
                        && deviceManager.deviceList[0].channelList[1].subChannelList.length === 1,
                  patience, "the lists came");
    }
}
