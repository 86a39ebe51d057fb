#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Reads ISO boxes held in memory (a movie box's content, a fragment's, an index's): the
// boxes of a parent, a child by type, big-endian fields and full-box tables, every read
// checked against the bytes there are.
namespace Mp4BoxReader {

constexpr int kBoxHeader = 8;
constexpr int kFullBoxHeader = 4; // version and flags

// A box inside its parent: its type and content (its header left off).
struct Box
{
    QByteArray type;
    QByteArrayView content;
};

// The boxes a parent holds; `ok` tells whether they add up to it exactly.
QList<Box> childrenOf(QByteArrayView parent, bool *ok);
// The content of the first box of a type inside a parent; null when absent.
QByteArrayView child(QByteArrayView parent, const char *type, bool *ok);

// Big-endian fields; the caller has checked there is room.
quint32 u32(QByteArrayView box, qsizetype at);
quint64 u64(QByteArrayView box, qsizetype at);
// A full box's version and flags.
int versionOf(QByteArrayView box);
quint32 flagsOf(QByteArrayView box);
// A full box's table: its entry count, checked against the room its entries take.
bool tableOf(QByteArrayView box, qsizetype countAt, qsizetype entryBytes, quint32 *count);

} // namespace Mp4BoxReader
