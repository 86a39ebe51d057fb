import QtQuick
import QtQuick.Window
import QtTest
import "qrc:/zelka/qml/AlarmQuery"

// Base of the alarm page's tests: the page in a window of its own against the test
// server with alarms of its own, its rows found once they stand in place.
ShellTestCase {
    id: alarmCase

    Component {
        id: hostComponent

        Window {
            property alias page: alarmPage
            width: 1688
            height: 900
            visible: true

            AlarmQueryPage {
                id: alarmPage
                anchors.fill: parent
            }
        }
    }

    // `count` alarms, oldest first, so that the server's order is the id order.
    function alarms(count, extra) {
        const list = [];
        for (let i = 1; i <= count; ++i) {
            const alarm = {
                ID: i, DeviceID: 1000 + i, DeviceName: "设备" + i, ChannelID: 2000 + i, ChannelName: "通道 " + i,
                AlarmTime: "2026-12-01 " + String(Math.floor(i / 60) + 10).padStart(2, "0") + ":"
                           + String(i % 60).padStart(2, "0") + ":00",
                AlarmPriority: i % 4 + 1, AlarmMethod: i % 6 + 1, AlarmType: 1,
                AlarmSnap: i % 2 ? "/snap/alarm/" + i + ".h265" : "/snap/alarm/" + i + ".h264",
                AlarmRecord: "/download/alarm/" + i + ".mp4"
            };
            list.push(Object.assign(alarm, extra ? extra(i) : {}));
        }
        return list;
    }

    // The page with its alarms, its completion query answered.
    function openPage(alarmList) {
        logIn();
        verify(testServer.changeData({ Alarms: alarmList }));
        testServer.clearLog();
        const host = createTemporaryObject(hostComponent, alarmCase);
        const page = host.page;
        waitForRequests("/api/v1/alarmlist", 1);
        tryCompare(pageText(page, "rowCount"), "text",
                   "当前页: " + Math.min(10, alarmList.length) + " 条 / 总 " + alarmList.length + " 条", patience);
        return page;
    }

    function pageText(page, name) {
        const item = findChild(page, name);
        verify(item, "no part named " + name);
        return item;
    }

    function rowAt(page, index) {
        const list = findChild(page, "alarmListView");
        list.positionViewAtIndex(index, ListView.Contain);
        // New rows slide down from the top, over one another: a click lands on the row
        // once every row is in place.
        tryVerify(() => {
            for (let i = 0; i < list.count; ++i) {
                const other = list.itemAtIndex(i);
                if (other && other.y !== i * (other.height + list.spacing))
                    return false;
            }
            return true;
        }, patience, "rows in place");
        const row = list.itemAtIndex(index);
        verify(row, "row " + index);
        return row;
    }

    function idsOnScreen(page) {
        const model = findChild(page, "alarmListModel");
        const ids = [];
        for (let i = 0; i < model.count; ++i)
            ids.push(model.get(i).ID);
        return ids;
    }

    // Waits for the answer to the latest query: `count` queries logged, the table filled.
    function settle(page, count, rows) {
        waitForRequests("/api/v1/alarmlist", count);
        tryCompare(findChild(page, "alarmListView"), "count", rows, patience);
    }
}
