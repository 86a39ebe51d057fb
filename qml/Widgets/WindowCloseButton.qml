import QtQuick

// The close button of every window frame and popup title bar.
TitleBarButton {
    imageName: "Login-CloseButton"
}
