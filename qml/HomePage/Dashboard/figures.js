.pragma library

// How the dashboard reads the server's figures: a number, or a number written as text.
// Anything else (an empty text, a word, null, an object) is NaN, so that a caller can
// leave it out instead of drawing it.
function readNumber(value) {
    if (typeof value === "number")
        return value;
    if (typeof value === "string" && value.trim() !== "")
        return Number(value);
    return NaN;
}

// A server's name as a chart label: Qt Charts lays every label out as rich text (an <img>
// in a disk's name was fetched, from a file or another host), so the name is escaped.
function labelText(name) {
    return String(name).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

// The name a label shows: what labelText escaped, as it is drawn (and measured).
function labelName(label) {
    return String(label).replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&amp;/g, "&");
}
