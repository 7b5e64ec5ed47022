// The program's code sees host folders by their paths in the ANSI code page.
#include "tools/fa2/host/program_folder.h"

#include "platform/win32.h"
#include "tools/fa2/diagnostics.h"

#include <optional>

namespace {

// Room left in a PathBuffer for the names the program joins to the folder.
constexpr size_t LongestFolder = MAX_PATH - 20;

// Refuses any character without an exact form in the ANSI code page: WC_NO_BEST_FIT_CHARS stops
// near matches, and usedDefault reports replaced characters. An empty input returns early, since a
// zero length would read as failure.
std::optional<std::string> Ansi(const std::wstring& wide) {
    if (wide.empty()) {
        return std::string();
    }
    BOOL usedDefault = FALSE;
    const int length =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                            static_cast<int>(wide.size()), nullptr, 0, nullptr, &usedDefault);
    if (length <= 0 || usedDefault) {
        return std::nullopt;
    }
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                        text.data(), length, nullptr, &usedDefault);
    if (usedDefault) {
        return std::nullopt;
    }
    return text;
}

// The first call gives the size including the null, the second the length without it. The path
// comes back unchanged when either call fails or there is no short form.
std::wstring ShortForm(const std::wstring& path) {
    const DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
    if (size == 0) {
        return path;
    }
    std::wstring shortPath(size, L'\0');
    const DWORD length = GetShortPathNameW(path.c_str(), shortPath.data(), size);
    if (length == 0 || length >= size) {
        return path;
    }
    shortPath.resize(length);
    return shortPath;
}

} // namespace

// The letter is unused; the folder's own path is given instead.
std::string ProgramFolder(char /*letter*/, const std::filesystem::path& folder) {
    // make_preferred turns '/' into '\', so the program's code sees only backslashes.
    const std::wstring full = std::filesystem::absolute(folder).make_preferred().wstring();
    std::optional<std::string> path = Ansi(full);
    // The long form is tried first; the short form only when the long one does not convert or does
    // not fit LongestFolder.
    if (!path || path->size() > LongestFolder) {
        path = Ansi(ShortForm(full));
    }
    if (!path) {
        throw ToolError(folder.string(), "the folder's path has no form in the ANSI code page "
                                         "that the updater's code could open");
    }
    // Even the short form must leave the room that LongestFolder keeps.
    if (path->size() > LongestFolder) {
        throw ToolError(folder.string(), "the folder's path is too long for the updater's code");
    }
    // The last character, not a trail byte 0x5C, decides.
    if (path->empty() || *CharPrevA(path->c_str(), path->c_str() + path->size()) != '\\') {
        *path += '\\';
    }
    return *path;
}

void ResetProgramPlatform() {}
