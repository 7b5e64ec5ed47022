// Member names: code page 932 in the package, UTF-8 on the host.
#pragma once

#include "archive/package.h"

#include <string>
#include <string_view>

// The most bytes a member name holds (the entry's 15 with their NUL).
inline constexpr size_t LongestMemberName = PackageNameSize - 1;

// The name's bytes up to its NUL (all 15 when there is none).
std::string EntryName(const PackageEntry& entry);

// How messages name the entry at index (counted from 0): its name in UTF-8,
// or "#n" (counted from 1) when the name is empty.
std::string MemberLabel(const PackageEntry& entry, size_t index);

// UTF-8 for messages and listings; bytes that do not convert, and control
// characters, show as \xNN.
std::string DisplayName(std::string_view cp932Name);

// Why the name cannot be a plain file name inside a target folder, or empty
// when it can. Checked on the UTF-8 form, where no byte of a multi-byte
// character can be mistaken for '/', '\\' or ':'.
std::string UnsafeNameReason(std::string_view utf8Name);

// A file name of the host as a member name.
struct HostName {
    std::string member;  // the member name in code page 932; empty when refused
    std::string text;    // the name as text (UTF-8), for patterns and messages
    std::string problem; // why it cannot be a member; empty when it can
};

// The member name of a host file name, given as the host's bytes: UTF-8 is
// converted to code page 932; bytes that are not UTF-8 but are code page
// 932 (a folder unpacked from an archive made on Japanese Windows) are
// taken as they are; anything else is refused, and so is a name that takes
// more than 14 bytes or would not be a plain file name when extracted.
// Never throws; problem says why not, naming the name (escaped where it is
// not text).
HostName ReadHostName(std::string_view hostName);
