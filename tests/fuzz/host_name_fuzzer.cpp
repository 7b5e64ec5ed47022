// A host file name's bytes as fa2 reads them (ReadHostName: UTF-8, else
// Shift-JIS taken as it is, else refused), the text fa2 shows for any
// bytes, and the name as a pattern. Each result is checked against its
// promises: a name is taken or refused, never both; what is shown is UTF-8
// (ShownText changes nothing that is); a member name fits an entry, reads
// back as the name's text and is a plain file name; a name spelled without
// pattern characters matches itself.
#include "platform/cp932.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/fa2/package/member_name.h"
#include "tools/fa2/package/name_pattern.h"
#include "tools/fa2/shown_text.h"

#include <cstddef>
#include <cstdint>
#include <string>

using fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const bool utf8 = IsUtf8(bytes);
    Require(utf8 == (ShownText(bytes) == bytes), "ShownText changes exactly what is not UTF-8");
    Require(IsUtf8(ShownText(bytes)) && IsUtf8(ShownName(bytes)), "what is shown is UTF-8");

    const HostName name = ReadHostName(bytes);
    Require(name.member.empty() != name.problem.empty(), "a name is taken or refused, never both");
    Require(IsUtf8(name.text) && IsUtf8(name.problem), "the name's text and refusal are UTF-8");
    if (!name.member.empty()) {
        Require(name.member.size() <= LongestMemberName, "a member name fits an entry");
        Require(UnsafeNameReason(name.text).empty(), "a member name is a plain file name");
        Require(cp932::ToUtf8(name.member) == name.text || utf8,
                "a Shift-JIS member name reads back as its text");
        if (utf8) {
            Require(name.text == bytes, "a UTF-8 name is its own text");
            Require(cp932::FromUtf8(name.text) == name.member, "a UTF-8 name is converted");
        } else {
            Require(name.member == bytes, "a Shift-JIS name is taken byte for byte");
        }
    }

    if (bytes.find_first_of("*?[\\") == std::string::npos) {
        Require(NamePattern(bytes).Matches(bytes),
                "a name without pattern characters matches itself");
    } else {
        NamePattern(bytes).Matches(name.text);
    }
    return 0;
}
