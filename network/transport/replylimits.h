#pragma once

#include <QtGlobal>

class QNetworkReply;

// Limits a reply is held to. Each ends the reply with abort() (the connection closed) and
// marks why, so that its finish reports the limit rather than a cancel.
namespace ReplyLimits {

enum class Reason { None, TimedOut, Stalled, TooLarge, UnsafeHeader };

// What the client takes from a server in one answer that is not a download: an API
// answer, a picture (advert, captcha, snapshot, map tile).
constexpr qint64 kAnswerBytes = 32 * 1024 * 1024;

// A picture (advert, captcha, snapshot, map tile) that receives no byte for this long ends,
// as an API call does: a server that stops sending one must not hold its connection.
constexpr int kPictureStallMs = 30000;

// Ends the reply when no byte moves for `milliseconds` (0: no limit). Every byte received
// (and for TimedOut every byte sent) starts the time again: a slow reply that moves is
// never cut. An HTTP reply that still waits for its turn at a connection is not measured
// until it connects or sends (BoundedHttpReply::waitsForTurn).
void armInactivity(QNetworkReply *reply, int milliseconds, Reason reason);

// Ends the reply as soon as its body passes `maxBytes` (announced, received or waiting
// unread; 0: no limit). The network layer reads no further than that while nobody reads
// the reply, so memory holds at most about `maxBytes` for it, however fast the peer sends.
void armSize(QNetworkReply *reply, qint64 maxBytes);

// Marks a reply that ends on its own (a request refused before it was sent) with why,
// so that its finish reports that rather than the network layer's text.
void markRefused(QNetworkReply *reply, Reason reason);

Reason reasonOf(const QNetworkReply *reply);

} // namespace ReplyLimits
