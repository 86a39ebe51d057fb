#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>

#include "annexbwalk.h"
#include "contentdecoding.h"
#include "flvtagwalk.h"
#include "mp4boxwalk.h"
#include "mpegpswalk.h"
#include "tspacketwalk.h"

// Judges whether the body of a download is the file asked for, which alone may replace a
// file of that name: status 200 (no range is asked, so no other success is the file), a
// body that is a record of a format this client knows (MP4, FLV, MPEG-TS, MPEG-PS, raw
// H.264/H.265) holding at least one coded picture (a slice, found in the payload), and
// whole by both the transport and the record itself: every announced byte came or the
// chunks ended with the last one, and whatever ended the body, the record's own framing
// and every index and size it carries are met by it; a body that only the connection's
// close ended must besides carry an index or size of its whole that says it ends there.
// The body decides, whatever its type. Anything else a server sends with status 200 (an
// error text in any encoding, a picture, zeros, padding) is not the file. The transport
// hands it the reply's head and each piece of the body as it comes, which it decodes
// within a bound, and asks for the verdict at the end, or stops at once where the verdict
// is known before (decidedEarly()). It holds the body's start and the record's indexes,
// each within a bound, whatever the body's length.
class DownloadBodyCheck
{
public:
    enum class Verdict {
        Complete,         // the file, whole
        Incomplete,       // cut short, or ended by the close where nothing proves it whole
        ConnectionLost,   // the connection closed under the body, though the network layer saw an end
        ErrorDocument,    // a body that is no record of a known format, or holds no picture
        Undecodable,      // an encoding this client does not decode, or a body not of its encoding
        NoRoom,           // a body that decodes to more than the room left for it
        UnexpectedStatus, // a status other than 200
        Empty,            // status 200 without a body
    };

    // What an encoded body must leave free in the folder it is saved to: the bytes it
    // inflates to are the sender's choice, not the bytes it sent.
    static constexpr qint64 kFreeSpaceReserveBytes = 256 * 1024 * 1024;

    DownloadBodyCheck();
    ~DownloadBodyCheck();

    // The reply's head as far as it is known: the status (0 before the head came), the
    // Content-Encoding, the Content-Length (-1 when none was announced) and the
    // Transfer-Encoding (empty when none).
    void takeHead(int status, const QByteArray &contentEncoding, qint64 announcedLength,
                  const QByteArray &transferEncoding);

    // The free space where the file is saved now (-1: not known), told before the body and
    // again as it is written: a body that decodes to more fails before it fills the disk, an
    // encoded one before it takes the reserve.
    void takeFreeSpace(qint64 bytes);

    // The network layer sent the request again after this answer's head had come: the end
    // it then reports is not this answer's (see verdict()).
    void takeResend();

    // Whether the body belongs in the file: status 200, in an encoding that decodes. A body
    // that is no record shows as it comes, at the verdict.
    bool bodyGoesToFile() const;

    // A piece of the body as it came, in order: its decoded bytes go to `sink`, which hands
    // each to takeBody() with what it wrote of them. Nothing goes on as it came encoded.
    void takeArrived(const QByteArray &piece, const ContentDecoding::Sink &sink);

    // A piece of the decoded body, in order, and how many of its bytes went into the file.
    void takeBody(const QByteArray &piece, qint64 written);

    // The verdict is a failure whatever follows: the body went past its room, or, where it
    // goes to the file, what came of it can be no whole record of any format (its start is
    // none, it broke, or it went on too long without a picture). The transport is to stop
    // reading it at once.
    bool decidedEarly() const;

    Verdict verdict() const;

    // The start of the body where it names what the server answered in place of the
    // file (a body that is no record, the body of an error status); empty otherwise.
    QByteArray errorBody() const;

    static QString textOf(Verdict verdict);

private:
    enum class Delimiting { Length, Chunks, Close, Unknown };

    Delimiting delimiting() const;
    // The walk of the format the body opened as, that it may still be; null where none.
    const RecordWalk *record() const;
    // Whether every walk rules the body out: it is no record of any format.
    bool noRecord() const;
    void applyRoom();
    std::array<RecordWalk *, 6> walks() { return {&m_boxes, &m_tags, &m_packets, &m_packs, &m_h264, &m_h265}; }
    std::array<const RecordWalk *, 6> walks() const
    {
        return {&m_boxes, &m_tags, &m_packets, &m_packs, &m_h264, &m_h265};
    }

    int m_status = 0;
    QByteArray m_contentEncoding;
    QByteArray m_transferEncoding;
    std::unique_ptr<ContentDecoding> m_decoding;
    qint64 m_roomFromStart = -1; // what the body may decode to, from its start; -1: not known
    qint64 m_announced = -1;
    qint64 m_arrived = 0; // as it came, encoded or not
    qint64 m_received = 0;
    qint64 m_written = 0;
    bool m_resent = false;
    QByteArray m_start; // the first bytes of the body, as much as an error text needs
    // Each walk gives up on a body that is not its format within its first bytes.
    Mp4BoxWalk m_boxes;
    FlvTagWalk m_tags;
    TsPacketWalk m_packets;
    MpegPsWalk m_packs;
    AnnexBWalk m_h264{AnnexBWalk::Codec::H264};
    AnnexBWalk m_h265{AnnexBWalk::Codec::H265};
};
