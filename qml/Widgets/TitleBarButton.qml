import QtQuick

// A button of a window's own title bar (minimise, full screen, close), drawn by the style's
// pictures "<imageName>-Normal", "-Hovered" and "-Pressed". As the window manager's own
// buttons, it never takes the keyboard focus, by a click or by a held press: the keys go on
// to the item that had them, and a Space never presses the button again.
ImageButton {
    property string imageName: ""

    focusPolicy: Qt.NoFocus
    normalImage: styleManager.style.image(imageName + "-Normal")
    hoveredImage: styleManager.style.image(imageName + "-Hovered")
    pressedImage: styleManager.style.image(imageName + "-Pressed")
}
