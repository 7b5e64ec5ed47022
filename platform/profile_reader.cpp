// The profile reader's rules, those of the platform's reader where the ANSI
// code page is 932 (the conformance tables hold both to the same cases):
//
// - The file is read as code page 932 text whatever the system's ANSI code
//   page; lines end in LF or CR LF. CR, space and tab are blanks.
// - Leading and trailing blanks of a line are ignored. A line whose first
//   character is ';' is a comment.
// - A line that starts with '[' and has a ']' starts a section named by the
//   text between '[' and the last ']', its blanks trimmed. A '[' line
//   without ']' is an ordinary line.
// - Any other line is a key: the text before the first '=' with its blanks
//   trimmed; the value is the text after it with its blanks trimmed. A line
//   without '=' is a key without a value, which reads as the default.
// - The section argument (blanks trimmed) and the key argument (blanks
//   trimmed) are compared without regard to the case of single-byte letters.
//   Only the first section of that name is searched, and the first key of
//   that name in it is taken.
// - The default has its trailing spaces removed.
// - One pair of matching quotes (' or ") around the value or the default,
//   at least two characters long, is removed.
// - The text is copied cut to size - 1 bytes, never in the middle of a
//   double-byte character, and NUL-terminated. The result is its length,
//   or size - 1 when it was cut.
// - A missing file, section or key gives the default; a file that cannot be
//   read leaves its reason as the last error. Other code page 932 bytes pass
//   through unchanged, where the system's reader carries them through the
//   ANSI code page, which changes some of them unless that is 932 (in 936,
//   for one).
//
// Listing the keys of a section (a null key), as Wine lists them:
// - The section argument is compared as given (not trimmed), without regard
//   to case; the first section of that name is listed.
// - Each line of it with an '=' gives its key (blanks trimmed, quotes
//   kept), in file order, repeated keys and empty names too; comment lines
//   and lines without '=' give none. Each name is followed by a NUL, and
//   the list by one more.
// - Names are copied while more than two bytes are left; the name that
//   does not fit is cut (never inside a double-byte character), and then,
//   or when the last name leaves two bytes or fewer, the list ends there
//   with its two NULs and the result is size - 2. Otherwise the result
//   counts the bytes before the list's last NUL.
// - When the list is empty or starts with an empty name, the default is
//   copied instead, with its quotes removed but its trailing blanks kept.
// Listing sections (a null section) is not provided: the result is 0 with
// an empty list.
#include "platform/profile_reader.h"

#include "platform/cp932_chars.h"

#include <string_view>
#include <vector>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Position of the last ']' that is a character of its own, or npos.
size_t LastCloseBracket(std::string_view line) {
    size_t found = std::string_view::npos;
    for (size_t at = 0; at < line.size(); at += cp932::CharBytes(line, at)) {
        if (line[at] == ']' && cp932::CharBytes(line, at) == 1) {
            found = at;
        }
    }
    return found;
}

// The lines of the first section of that name, blanks trimmed, without its
// header, empty lines and comment lines.
std::vector<std::string_view> SectionLines(std::string_view contents, std::string_view section) {
    std::vector<std::string_view> lines;
    bool inSection = false;
    while (!contents.empty()) {
        const size_t end = contents.find('\n');
        const std::string_view line = Trim(contents.substr(0, end));
        contents = end == std::string_view::npos ? std::string_view{} : contents.substr(end + 1);
        if (line.empty() || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            const size_t close = LastCloseBracket(line);
            if (close != std::string_view::npos) {
                if (inSection) {
                    break;
                }
                inSection = cp932::EqualsNoCase(Trim(line.substr(1, close - 1)), section);
                continue;
            }
        }
        if (inSection) {
            lines.push_back(line);
        }
    }
    return lines;
}

enum class Lookup { NoKey, KeyWithoutValue, Value };

// Finds the key in the first section of that name.
Lookup FindValue(std::string_view contents, std::string_view section, std::string_view key,
                 std::string_view& value) {
    for (const std::string_view line : SectionLines(contents, section)) {
        const size_t equals = line.find('=');
        if (!cp932::EqualsNoCase(Trim(line.substr(0, equals)), key)) {
            continue;
        }
        if (equals == std::string_view::npos) {
            return Lookup::KeyWithoutValue;
        }
        value = Trim(line.substr(equals + 1));
        return Lookup::Value;
    }
    return Lookup::NoKey;
}

// The keys of the first section of that name, as listed for a null key.
std::vector<std::string_view> SectionKeys(std::string_view contents, std::string_view section) {
    std::vector<std::string_view> keys;
    for (const std::string_view line : SectionLines(contents, section)) {
        const size_t equals = line.find('=');
        if (equals != std::string_view::npos) {
            keys.push_back(Trim(line.substr(0, equals)));
        }
    }
    return keys;
}

// The text cut to at most `room` bytes, never inside a double-byte character.
size_t CutLength(std::string_view text, size_t room) {
    size_t length = 0;
    while (length < text.size()) {
        const size_t bytes = cp932::CharBytes(text, length);
        if (length + bytes > room) {
            break;
        }
        length += bytes;
    }
    return length;
}

// Stores the names, each with its NUL, and the list's last NUL, in size
// bytes (size > 0).
DWORD ListKeys(const std::vector<std::string_view>& keys, LPSTR buffer, DWORD size) {
    size_t at = 0;
    size_t left = size;
    for (const std::string_view key : keys) {
        if (left <= 2) {
            break;
        }
        const size_t length = CutLength(key, left - 2);
        key.copy(buffer + at, length);
        buffer[at + length] = '\0';
        at += length + 1;
        left -= length + 1;
        if (left < 2) {
            break;
        }
    }
    buffer[at] = '\0';
    if (left <= 1) {
        return size - 2; // cut: the last name's NUL and this one end the list
    }
    return static_cast<DWORD>(size - left);
}

std::string_view Unquote(std::string_view text) {
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
        text.back() == text.front()) {
        return text.substr(1, text.size() - 2);
    }
    return text;
}

// Copies the text cut to size - 1 bytes with its NUL; the count, or
// size - 1 when it was cut.
DWORD CopyText(std::string_view text, LPSTR buffer, DWORD size) {
    const size_t length = CutLength(text, size - 1);
    text.copy(buffer, length);
    buffer[length] = '\0';
    return length < text.size() ? size - 1 : static_cast<DWORD>(length);
}

DWORD ListSectionKeys(LPCSTR section, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                      LPCSTR fileName, profile::FileReader readFile) {
    DWORD count = 0;
    if (const std::optional<std::string> contents = readFile(fileName)) {
        count = ListKeys(SectionKeys(*contents, section), buffer, size);
    }
    if (buffer[0] != '\0') {
        return count;
    }
    return CopyText(Unquote(defaultValue == nullptr ? "" : defaultValue), buffer, size);
}

} // namespace

namespace profile {

DWORD ReadString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                 LPCSTR fileName, FileReader readFile) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    buffer[0] = '\0';
    if (section != nullptr && key == nullptr) {
        return ListSectionKeys(section, defaultValue, buffer, size, fileName, readFile);
    }
    if (section == nullptr || key == nullptr) {
        if (size > 1) {
            buffer[1] = '\0';
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string_view text = defaultValue == nullptr ? "" : defaultValue;
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    const std::optional<std::string> contents = readFile(fileName);
    if (contents) {
        std::string_view value;
        if (FindValue(*contents, Trim(section), Trim(key), value) == Lookup::Value) {
            text = value;
        }
    }
    return CopyText(Unquote(text), buffer, size);
}

} // namespace profile
