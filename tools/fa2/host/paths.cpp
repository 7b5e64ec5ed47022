// What the two forms of host.h share.
#include "tools/fa2/host/host.h"

#include "tools/fa2/diagnostics.h"

#include <cstdio>

std::string Utf8FromPath(const std::filesystem::path& path) {
    // u8string yields UTF-8 as char8_t; it is copied byte for byte into a plain std::string.
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

std::filesystem::path MakeFreshFolder(const std::filesystem::path& parent,
                                      const std::string& prefix, const std::string& purpose) {
    for (unsigned count = 0;; ++count) {
        char digits[16];
        // Six digits with leading zeros, e.g. count 7 gives "000007".
        std::snprintf(digits, sizeof digits, "%06u", count);
        const std::filesystem::path folder = parent / (prefix + digits);
        std::error_code error;
        // create_directory returns false without an error when the name is taken, and the next
        // count is then tried.
        if (std::filesystem::create_directory(folder, error)) {
            return folder;
        }
        // Any other error, or the last six-digit name, ends the search with a throw.
        if (error || count == 999999) {
            throw ToolError(Utf8FromPath(parent),
                            "cannot make a folder " + purpose + ": " +
                                (error ? error.message() : "all names taken"));
        }
    }
}
