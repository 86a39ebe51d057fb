#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>

#include "contentdecoding.h"
#include "flvtagwalk.h"
#include "mp4boxwalk.h"
#include "tspacketwalk.h"

// Judges whether the body of a download is the file asked for, which alone may replace a
// file of that name: status 200 (no range is asked, so no other success is the file), a
// body, every announced byte come, an encoded body decoded to its end, a record whole by
// its own framing (MP4 boxes, FLV tags, MPEG-TS packets), and no error document in its
// place (a server may answer an error with status 200 and any type). The transport hands
// it the reply's head and each piece of the body as it comes, which it decodes, and asks
// for the verdict at the end. It holds at most the start of the body, whatever its length.
class DownloadBodyCheck
{
public:
    enum class Verdict {
        Complete,         // the file, whole
        Incomplete,       // cut short: other than the announced bytes, a record not whole by its framing
        ConnectionLost,   // the connection closed under the body, though the network layer saw an end
        ErrorDocument,    // a text, JSON, XML or HTML document in place of the file
        Undecodable,      // an encoding this client does not decode, or a body not of its encoding
        UnexpectedStatus, // a status other than 200
        Empty,            // status 200 without a body
    };

    DownloadBodyCheck();
    ~DownloadBodyCheck();

    // The reply's head as far as it is known: the status (0 before the head came), the
    // Content-Type, the Content-Encoding and the Content-Length (-1 when none was announced).
    void takeHead(int status, const QByteArray &contentType, const QByteArray &contentEncoding,
                  qint64 announcedLength);

    // The network layer sent the request again after this answer's head had come: the end
    // it then reports is not this answer's (see verdict()).
    void takeResend();

    // Whether the body belongs in the file: status 200, not typed as a document, in an
    // encoding that decodes. A document under another type shows by its start, at the verdict.
    bool bodyGoesToFile() const;

    // A piece of the body as it came, in order: its decoded bytes go to `sink`, which hands
    // each to takeBody() with what it wrote of them. Nothing goes on as it came encoded.
    void takeArrived(const QByteArray &piece, const ContentDecoding::Sink &sink);

    // A piece of the decoded body, in order, and how many of its bytes went into the file.
    void takeBody(const QByteArray &piece, qint64 written);

    Verdict verdict() const;

    // The start of the body where it names what the server answered in place of the
    // file (an error document, the body of an error status); empty otherwise.
    QByteArray errorBody() const;

    static QString textOf(Verdict verdict);

private:
    bool isDocument() const;
    bool framingBroken() const;
    std::array<FramingWalk *, 3> walks() { return {&m_boxes, &m_tags, &m_packets}; }
    std::array<const FramingWalk *, 3> walks() const { return {&m_boxes, &m_tags, &m_packets}; }

    int m_status = 0;
    QByteArray m_contentType;
    QByteArray m_contentEncoding;
    std::unique_ptr<ContentDecoding> m_decoding;
    qint64 m_announced = -1;
    qint64 m_arrived = 0; // as it came, encoded or not
    qint64 m_received = 0;
    qint64 m_written = 0;
    bool m_resent = false;
    QByteArray m_start; // the first bytes of the body, as much as an error text needs
    // Each walk gives up on a body that is not its container within its first bytes.
    Mp4BoxWalk m_boxes;
    FlvTagWalk m_tags;
    TsPacketWalk m_packets;
};
