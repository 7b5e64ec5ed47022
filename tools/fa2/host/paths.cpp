// What the two forms of host.h share.
#include "tools/fa2/host/host.h"

std::string Utf8FromPath(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}
