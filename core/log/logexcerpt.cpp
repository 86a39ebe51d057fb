#include "logexcerpt.h"

#include <QStringDecoder>

QString LogExcerpt::of(const QByteArray &bytes)
{
    // A character takes four bytes at the most: the start is decoded, not the whole.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString start = utf8.decode(bytes.left(4 * kMaxCharacters));
    QString excerpt;
    qsizetype characters = 0;
    for (const char32_t character : start.toUcs4()) {
        if (characters++ == kMaxCharacters)
            break;
        const bool shown = QChar::isPrint(character) && character != QChar::ReplacementCharacter;
        excerpt += shown ? QString::fromUcs4(&character, 1) : QStringLiteral(".");
    }
    // Cut where characters were left, or bytes beyond the start that was read.
    if (characters > kMaxCharacters || bytes.size() > 4 * kMaxCharacters)
        excerpt += QStringLiteral("... (%1 bytes)").arg(bytes.size());
    return excerpt;
}
