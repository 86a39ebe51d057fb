import QtQuick
import QtTest
import "qrc:/zelka/qml/HomePage" as HomePage

// Base of the home page's device tree tests: the tree on a page that offers inputColor,
// over a surface that counts the wheel turns the tree lets through.
DeviceTreeTestCase {
    id: homeTreeCase

    readonly property color pageInputColor: "#12ab34"

    Component {
        id: hostComponent

        Item {
            // The page's colour, which the tree's stars take by name.
            property color inputColor: homeTreeCase.pageInputColor
            width: 1400
            height: 900

            MouseArea {
                objectName: "beneath"
                property int wheels: 0
                anchors.fill: parent
                onWheel: ++wheels
            }

            HomePage.DeviceListView {
                objectName: "tree"
                x: 400
                y: 100
                width: 250
                height: 400
            }
        }
    }

    // The tree on its page, over whatever device list the API client holds.
    function createTree() {
        const host = createTemporaryObject(hostComponent, homeTreeCase);
        verify(host);
        return findChild(host, "tree");
    }

    // The tree over `data` (standardData() unless given), loaded before the tree is made.
    function openTree(data) {
        logIn();
        loadDevices(data || standardData());
        return createTree();
    }
}
