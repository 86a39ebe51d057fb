#pragma once

#include <QString>

class QNetworkReply;

// How an ended reply is told to the caller: its error code and text, a limit that ended it
// (ReplyLimits) before the network layer's own. The API calls and the downloads, on their
// two threads, tell it alike.
namespace ReplyOutcome {

int errorCodeOf(const QNetworkReply *reply);

// The network layer's text names the whole address for an HTTP error status, query and
// user-info included; it reaches the log and the pages, so the credentials in it are masked.
QString errorTextOf(const QNetworkReply *reply);

} // namespace ReplyOutcome
