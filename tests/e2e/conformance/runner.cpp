// Runs every family's table and prints its lines; see conformance.h.
#include "tests/e2e/conformance/conformance.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace conformance {

// Writes one line per case as "family/name", a tab, then the observation. The runs' lines are
// matched on this text.
void Print(const char* family, const std::string& name, const std::string& observed) {
    std::printf("%s/%s\t%s\n", family, name.c_str(), observed.c_str());
}

// Creates any missing parent folders first. The binary mode writes the bytes unchanged, and any
// existing file is replaced.
void PutFile(const std::string& relative, const std::string& contents) {
    const fs::path path = HostPath(relative);
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
}

void MakeFolder(const std::string& relative) {
    fs::create_directories(HostPath(relative));
}

std::string FileText(const std::string& relative) {
    std::error_code error;
    if (fs::is_directory(HostPath(relative), error)) {
        return "<folder>";
    }
    std::ifstream file(HostPath(relative), std::ios::binary);
    if (!file) {
        return "<none>";
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Bytes 0x20–0x7E pass through unchanged, except the backslash. The backslash and every other byte
// become \xNN, so "a\b" prints as "a\x5cb" and each escape stays unambiguous.
std::string Escape(const std::string& bytes) {
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            text += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            text += escaped;
        }
    }
    return text;
}

// For example, 124 prints as "0x7c".
std::string Hex(unsigned long value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%lx", value);
    return text;
}

std::string LastError() {
    return "err=" + std::to_string(GetLastError());
}

// Lists entries below the folder, with '/' separators. Folders end in '/', files carry "(size)",
// and entries without owner write permission get "+ro". The walk stops at the first error.
std::string Listing(const std::string& relative) {
    const fs::path base = HostPath(relative);
    std::error_code error;
    if (!fs::is_directory(base, error)) {
        return "<no folder>";
    }
    std::vector<std::string> entries;
    for (auto it = fs::recursive_directory_iterator(base, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::string name = it->path().lexically_relative(base).generic_string();
        if (it->is_directory()) {
            name += "/";
        } else {
            name += "(" + std::to_string(it->file_size()) + ")";
        }
        if ((it->status().permissions() & fs::perms::owner_write) == fs::perms::none) {
            name += "+ro";
        }
        entries.push_back(name);
    }
    // Sorting makes the line independent of the order in which the directory is iterated.
    std::sort(entries.begin(), entries.end());
    std::string text;
    for (const std::string& entry : entries) {
        text += (text.empty() ? "" : " ") + entry;
    }
    // "<empty>" marks a folder with no entries, which differs from "<no folder>".
    return text.empty() ? "<empty>" : text;
}

} // namespace conformance

// An unknown family name exits with 2 before SetUp. No arguments runs every family. Families
// always run in table order, whatever order the arguments name them in.
int main(int argc, char** argv) {
    using namespace conformance;
    struct Family {
        const char* name;
        void (*run)();
    };
    const Family families[] = {
        {"files", RunFiles},
        {"sharing", RunSharing},
        {"attributes", RunAttributes},
        {"delete-move", RunDeleteMove},
        {"temp", RunTemp},
        {"profile", RunProfile},
        {"profile-bytes", RunProfileBytes},
        {"cp932", RunCp932},
        {"strings", RunStrings},
        {"format", RunFormat},
        {"disk", RunDisk},
        {"shell", RunShell},
        {"registry", RunRegistry},
    };
    const std::vector<std::string> named(argv + 1, argv + argc);
    for (const std::string& name : named) {
        if (std::none_of(std::begin(families), std::end(families),
                         [&](const Family& family) { return name == family.name; })) {
            std::fprintf(stderr, "conformance: no family %s\n", name.c_str());
            return 2;
        }
    }
    SetUp();
    for (const Family& family : families) {
        if (!named.empty() && std::find(named.begin(), named.end(), family.name) == named.end()) {
            continue;
        }
        // Each family starts from an empty scratch folder.
        ClearScratch();
        family.run();
        // Flushing after each family keeps its lines out even if a later family stops the process.
        std::fflush(stdout);
    }
    TearDown();
    return 0;
}
