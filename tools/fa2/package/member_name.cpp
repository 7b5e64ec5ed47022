/*
 * Turns package entries and host file names into member names and message text. EntryName bounds a
 * fixed-size entry name by its NUL, and DisplayName and MemberLabel make it fit to show.
 * ReadHostName converts a host name to code page 932, then applies UnsafeNameReason and the length
 * limit. Failures come back in HostName::problem rather than as exceptions, so callers can collect
 * refused names or throw as they choose.
 */
#include "tools/fa2/package/member_name.h"

#include "platform/cp932.h"
#include "tools/fa2/shown_text.h"

#include <cstring>

std::string EntryName(const PackageEntry& entry) {
    // strnlen stops at PackageNameSize, so a name that fills every byte with no NUL is taken whole
    // instead of reading past the entry.
    return std::string(entry.Name, strnlen(entry.Name, PackageNameSize));
}

std::string DisplayName(std::string_view cp932Name) {
    return ShownName(cp932::ToUtf8Lossy(cp932Name));
}

std::string MemberLabel(const PackageEntry& entry, size_t index) {
    const std::string name = EntryName(entry);
    // Only an empty name falls through to the positional label: index 4 gives "#5".
    if (!name.empty()) {
        return DisplayName(name);
    }
    // Appended rather than "#" + ...: GCC 12 misreports that form under -O2
    // and above as overlapping copies (-Werror=restrict).
    std::string label = "#";
    label += std::to_string(index + 1);
    return label;
}

std::string UnsafeNameReason(std::string_view utf8Name) {
    if (utf8Name.empty()) {
        return "the name is empty";
    }
    // Joined to a target folder, these would resolve to the folder itself or its parent.
    if (utf8Name == "." || utf8Name == "..") {
        return "the name denotes a folder";
    }
    // Both separators are refused on every host, since a package may be extracted on Windows,
    // where either separates folders.
    if (utf8Name.find_first_of("/\\") != std::string_view::npos) {
        return "the name contains a path separator";
    }
    if (utf8Name.find(':') != std::string_view::npos) {
        return "the name contains a drive colon";
    }
    if (utf8Name.find('\0') != std::string_view::npos) {
        return "the name contains a NUL byte";
    }
    return {};
}

namespace {

std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    quoted += ShownName(text);
    quoted += '"';
    return quoted;
}

} // namespace

HostName ReadHostName(std::string_view hostName) {
    HostName name;
    std::string encoding;
    // UTF-8 is tried first, so a name that is valid both ways, such as plain ASCII, is read as
    // UTF-8 and converted.
    if (IsUtf8(hostName)) {
        name.text = hostName;
        const std::optional<std::string> member = cp932::FromUtf8(hostName);
        if (!member) {
            name.problem = "the name " + Quoted(name.text) + " cannot be written in code page 932";
            return name;
        }
        name.member = *member;
    } else if (const std::optional<std::string> text = cp932::ToUtf8(hostName)) {
        name.text = *text;
        name.member = hostName;
        encoding = " (read as Shift-JIS)";
    } else {
        // The escaped form serves as text, since there is no readable one.
        name.text = ShownName(hostName);
        name.problem =
            "the name " + Quoted(name.text) + " is neither UTF-8 nor Shift-JIS (code page 932)";
        return name;
    }
    // Safety is judged on the UTF-8 text, length on the code page 932 bytes: seven kanji take 14
    // bytes and pass, eight take 16 and are refused.
    if (const std::string reason = UnsafeNameReason(name.text); !reason.empty()) {
        name.problem =
            "the name " + Quoted(name.text) + encoding + " cannot be a member: " + reason;
    } else if (name.member.size() > LongestMemberName) {
        name.problem = "the name " + Quoted(name.text) + encoding + " takes " +
                       std::to_string(name.member.size()) +
                       " bytes in code page 932; a member name holds at most 14";
    }
    // The UTF-8 path has already filled member, so it is cleared here to keep member empty
    // whenever problem is set.
    if (!name.problem.empty()) {
        name.member.clear();
    }
    return name;
}
