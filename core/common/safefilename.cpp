#include "safefilename.h"

#include <QFile>
#include <QTextBoundaryFinder>

namespace SafeFileName {

namespace {

int nameBytes(const QString &text)
{
    return int(QFile::encodeName(text).size());
}

bool isAsciiLetterOrDigit(QChar c)
{
    return c.unicode() < 0x80 && c.isLetterOrNumber();
}

// The characters time stamps, ids and periods are written in.
bool isNumberPart(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('_')
        || c == QLatin1Char(' ');
}

// Where the part that is kept whole starts: the extension (a dot and up to 16 ASCII
// letters or digits) and, before it, the run of digits and separators the client's
// names end with ("-2026-12-07-10-00-00-000.png", "-101-20240201080000.mp4").
int keptTailStart(const QString &name)
{
    int end = int(name.size());
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    const int extensionLength = int(name.size()) - dot - 1;
    if (dot > 0 && extensionLength >= 1 && extensionLength <= 16) {
        bool plain = true;
        for (int i = dot + 1; i < name.size() && plain; ++i)
            plain = isAsciiLetterOrDigit(name.at(i));
        if (plain)
            end = dot;
    }
    int start = end;
    while (start > 0 && isNumberPart(name.at(start - 1)))
        --start;
    return start;
}

// The longest start of text that takes at most maxBytes, ending between two user-visible
// characters: never inside a UTF-8 sequence or a surrogate pair, and a letter keeps its
// combining marks.
QString cutToBytes(const QString &text, int maxBytes)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int kept = 0;
    int bytes = 0;
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        const int more = nameBytes(text.mid(kept, next - kept));
        if (bytes + more > maxBytes)
            break;
        bytes += more;
        kept = int(next);
    }
    return text.left(kept);
}

QString fitted(const QString &name)
{
    if (nameBytes(name) <= kMaxNameBytes)
        return name;
    const int tailStart = keptTailStart(name);
    const QString tail = name.mid(tailStart);
    const int tailBytes = nameBytes(tail);
    if (tailBytes < kMaxNameBytes)
        return cutToBytes(name.left(tailStart), kMaxNameBytes - tailBytes) + tail;
    // Numbers alone past the limit: their end (ASCII, one byte each) with the extension.
    return tail.right(kMaxNameBytes);
}

} // namespace

QString fromText(const QString &text)
{
    QString name = text;
    for (QChar &c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('-');
    }
    for (int i = 0; i < name.size() && name.at(i) == QLatin1Char('.'); ++i)
        name[i] = QLatin1Char('-');
    return fitted(name);
}

} // namespace SafeFileName
