#pragma once

#include <cstddef>
#include <string>

namespace zelkaplayer {

// Bytes one file name may take (Linux's NAME_MAX).
constexpr size_t kMaxNameBytes = 255;

// A file name that stays inside its folder: separators, control characters and
// leading dots become '_'; leading separators (callers pass "/name.mp4") are
// dropped. A name past kMaxNameBytes is shortened in its text part, at the start of a
// UTF-8 character, keeping its extension and the digits and separators before it (a
// time stamp, a file number) whole. Ordinary names come back byte-identical. Empty
// when nothing is left.
std::string safeFileName(const std::string &name);

// folder + "/" + safeFileName(name), or empty when the name is unusable.
std::string pathInFolder(const std::string &folder, const std::string &name);

// The same path with "_<number>" before the extension: "a/b.mp4", 2 -> "a/b_2.mp4",
// its name shortened as safeFileName shortens one where the number takes it past the limit.
std::string numberedPath(const std::string &path, int number);

} // namespace zelkaplayer
