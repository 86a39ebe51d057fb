#pragma once

#include <QByteArray>

#include <functional>
#include <memory>

// Undoes the Content-Encoding of a download's body as it streams in, so that what goes to
// the file and to the judging is the file itself, never its encoded form. Identity passes
// through; gzip (one member or several) and deflate (zlib-wrapped or raw) are inflated in
// bounded pieces; any other encoding is refused. What it decodes to may be bounded (bound()).
// No ratio tells a bomb from a record: a padded constant-rate record compresses 100 times,
// null packets 250 times, so what decodes is judged by what it is (DownloadBodyCheck).
class ContentDecoding
{
public:
    using Sink = std::function<void(const QByteArray &decoded)>;

    explicit ContentDecoding(const QByteArray &contentEncoding = QByteArray());
    ~ContentDecoding();
    ContentDecoding(const ContentDecoding &) = delete;
    ContentDecoding &operator=(const ContentDecoding &) = delete;

    // Whether the body is encoded at all (the announced length then counts encoded bytes).
    bool encoded() const;
    // The encoding is one this client decodes, and what came so far decoded cleanly.
    bool sound() const;
    // The encoded stream came to its own end (always so for identity).
    bool ended() const;

    // The next piece as it came; its decoded bytes go to `sink`, in order, at most
    // kPieceBytes at a time. Nothing goes out once the body proved unsound or outgrew its bound.
    void take(const QByteArray &piece, const Sink &sink);

    // What a body may decode to, from its start, at most. Unbounded until asked.
    void bound(qint64 roomBytes);
    // Whether the decoded body went past its bound; it stops there for good.
    bool outgrown() const { return m_outgrown; }
    // Nothing more is to be decoded, also of the piece being taken (its sink judged enough).
    void halt() { m_halted = true; }

    static constexpr int kPieceBytes = 256 * 1024;

private:
    struct Inflater;
    enum class Kind { Identity, Gzip, Deflate, Unknown };

    // Whether `bytes` more may go out; where not, the decoding ends as outgrown.
    bool mayGoOut(qint64 bytes);

    Kind m_kind = Kind::Identity;
    bool m_broken = false;
    bool m_bounded = false;
    qint64 m_room = 0;
    qint64 m_decoded = 0; // bytes that went out
    bool m_outgrown = false;
    bool m_halted = false;
    std::unique_ptr<Inflater> m_inflater;
};
