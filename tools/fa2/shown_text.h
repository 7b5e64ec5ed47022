// Text as fa2 shows it: every line it prints is UTF-8, whatever bytes a
// file name or a package holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The length of the well-formed UTF-8 sequence at bytes[at] (at < size),
// or 0: the range the second byte must lie in excludes overlong forms,
// surrogates and code points past U+10FFFF.
size_t Utf8SequenceLength(std::string_view bytes, size_t at);

// The bytes are well-formed UTF-8: no stray or missing continuation bytes,
// no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsUtf8(std::string_view bytes);

// The text with every byte that is not part of well-formed UTF-8 shown as
// \xNN; UTF-8 comes back as it is.
std::string ShownText(std::string_view bytes);

// A name (of a host file or a member) as messages show it: ShownText, and
// control characters (below 0x20, and 0x7F) shown as \xNN too, so that no
// name can break a line or steer the terminal.
std::string ShownName(std::string_view bytes);
