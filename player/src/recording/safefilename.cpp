/*
 * Builds recording file names and paths. safeFileName drops leading separators and replaces
 * separators, control bytes and leading dots with '_', then fitted trims the result to
 * kMaxNameBytes while keeping the extension and the number run before it. pathInFolder joins a
 * safe name to a folder, and numberedPath inserts "_N" before the extension and fits the name
 * again. Only the part after the last '/' is treated as the name.
 */
#include "safefilename.h"

namespace zelkaplayer {

namespace {
bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool isControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

bool isAsciiLetterOrDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isNumberPart(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ' ';
}

bool isUtf8Continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

// Where the part kept whole starts: the extension (a dot and up to 16 ASCII letters or
// digits) and the run of digits and separators before it.
size_t keptTailStart(const std::string &name)
{
    size_t end = name.size();
    const size_t dot = name.rfind('.');
    // dot > 0 means a name starting with its only dot has no extension. The extension must be 1 to
    // 16 ASCII letters or digits.
    if (dot != std::string::npos && dot > 0 && name.size() - dot - 1 >= 1 && name.size() - dot - 1 <= 16) {
        bool plain = true;
        for (size_t i = dot + 1; i < name.size() && plain; ++i)
            plain = isAsciiLetterOrDigit(name[i]);
        if (plain)
            end = dot;
    }
    size_t start = end;
    // For "long title 0001.mp4", the end stops at the dot and the start walks back to the space,
    // so " 0001.mp4" is kept whole.
    while (start > 0 && isNumberPart(name[start - 1]))
        --start;
    return start;
}

std::string fitted(const std::string &name)
{
    if (name.size() <= kMaxNameBytes)
        return name;
    const size_t tailStart = keptTailStart(name);
    const size_t tailBytes = name.size() - tailStart;
    if (tailBytes >= kMaxNameBytes)
        return name.substr(name.size() - kMaxNameBytes); // numbers alone past the limit: their end
    // For example, with a 300-byte name and a 9-byte tail, the cut is 246; if byte 246 continues a
    // UTF-8 character, the cut moves back to where that character starts.
    size_t cut = kMaxNameBytes - tailBytes;
    while (cut > 0 && isUtf8Continuation(name[cut]))
        --cut; // never inside a character
    return name.substr(0, cut) + name.substr(tailStart);
}

size_t nameStart(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? 0 : slash + 1;
}
} // namespace

std::string safeFileName(const std::string &name)
{
    size_t start = 0;
    while (start < name.size() && isSeparator(name[start]))
        ++start;
    std::string safe = name.substr(start);
    // Dots are replaced only until the first kept character; replaced separators do not end the
    // leading run. For example, "../x" becomes "___x".
    bool leading = true;
    for (char &c : safe) {
        if (isSeparator(c) || isControl(c) || (leading && c == '.'))
            c = '_';
        else
            leading = false;
    }
    return fitted(safe);
}

std::string pathInFolder(const std::string &folder, const std::string &name)
{
    const std::string safe = safeFileName(name);
    if (safe.empty())
        return {};
    if (folder.empty())
        return safe;
    // A folder already ending in '/' or '\\' gets no second separator.
    return isSeparator(folder.back()) ? folder + safe : folder + "/" + safe;
}

std::string numberedPath(const std::string &path, int number)
{
    const size_t start = nameStart(path);
    const std::string name = path.substr(start);
    size_t dot = name.rfind('.');
    // A name with no dot, or only a leading one, gets the number at its end: "a/.cfg" with 3 gives
    // "a/.cfg_3".
    if (dot == std::string::npos || dot == 0)
        dot = name.size();
    return path.substr(0, start) + fitted(name.substr(0, dot) + "_" + std::to_string(number) + name.substr(dot));
}

} // namespace zelkaplayer
