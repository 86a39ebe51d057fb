#pragma once

#include <QString>

// File names built from server or user texts (titles, channel names) must stay inside
// their folder: path separators, control characters and leading dots become '-'. They
// must also fit the file system's limit on one name (NAME_MAX, in bytes of the file
// system's encoding), with room left for the temporary file a save writes beside the
// name when it replaces a file there: a longer name is shortened in its text part, on a
// character boundary, while its own numbers at the end (a time stamp, an id, a period)
// and its extension stay whole. Ordinary names come back unchanged.
namespace SafeFileName {

// Bytes one name may take (Linux's NAME_MAX).
constexpr int kNameMaxBytes = 255;
// What QSaveFile adds to the name for the file it writes before replacing one (".XXXXXX"):
// a name of the full 255 bytes saves once and never again over itself.
constexpr int kReplacementSuffixBytes = 7;
// Bytes a name made here may take.
constexpr int kMaxNameBytes = kNameMaxBytes - kReplacementSuffixBytes;

QString fromText(const QString &text);

} // namespace SafeFileName
