import QtQuick

// The program's text item: plain text unless a page says otherwise. Most texts are a
// server's answer (names, titles, the copyright, alarm rows), and a string read as markup
// could style the page or make it load pictures, local files too. A page that wants markup
// of its own builds it from escaped text and sets textFormat itself.
Text {
    textFormat: Text.PlainText
}
