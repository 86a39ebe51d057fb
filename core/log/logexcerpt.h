#pragma once

#include <QByteArray>
#include <QString>

// A piece of what a server sent, fit for one line of the log: its start read as UTF-8, at
// most kMaxCharacters characters, each one that is not printable (a control character, a
// byte that is no UTF-8) shown as '.', and where it was cut, how many bytes it had. A
// picture or a record sent in place of an answer once filled lines of tens of kilobytes
// with escapes.
namespace LogExcerpt {

constexpr int kMaxCharacters = 160;

QString of(const QByteArray &bytes);

} // namespace LogExcerpt
