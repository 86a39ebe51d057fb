import QtQuick

// A text the operator can select and copy (a row's cells), plain text as PlainText is:
// what it shows is mostly a server's answer.
TextEdit {
    readOnly: true
    selectByMouse: true
    selectionColor: "#a01AA9FF"
    textFormat: TextEdit.PlainText
}
