#pragma once

#include <QByteArray>

#include <functional>
#include <memory>

// Undoes the Content-Encoding of a download's body as it streams in, so that what goes to
// the file and to the judging is the file itself, never its encoded form. Identity passes
// through; gzip (one member or several) and deflate (zlib-wrapped or raw) are inflated in
// bounded pieces, whatever the ratio; any other encoding is refused.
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
    // kPieceBytes at a time. Nothing goes out once the body proved unsound.
    void take(const QByteArray &piece, const Sink &sink);

    static constexpr int kPieceBytes = 256 * 1024;

private:
    struct Inflater;
    enum class Kind { Identity, Gzip, Deflate, Unknown };

    Kind m_kind = Kind::Identity;
    bool m_broken = false;
    std::unique_ptr<Inflater> m_inflater;
};
