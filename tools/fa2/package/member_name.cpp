#include "tools/fa2/package/member_name.h"

#include "platform/cp932.h"
#include "tools/fa2/shown_text.h"

#include <cstring>

std::string EntryName(const PackageEntry& entry) {
    return std::string(entry.Name, strnlen(entry.Name, PackageNameSize));
}

std::string DisplayName(std::string_view cp932Name) {
    return ShownName(cp932::ToUtf8Lossy(cp932Name));
}

std::string MemberLabel(const PackageEntry& entry, size_t index) {
    const std::string name = EntryName(entry);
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
    if (utf8Name == "." || utf8Name == "..") {
        return "the name denotes a folder";
    }
    if (utf8Name.find_first_of("/\\") != std::string_view::npos) {
        return "the name contains a path separator";
    }
    if (utf8Name.find(':') != std::string_view::npos) {
        return "the name contains a drive colon";
    }
    return {};
}
