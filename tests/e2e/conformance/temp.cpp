// GetTempPathA and GetTempFileNameA. The temporary folder differs between
// the platforms, so only its shape is printed; temporary names are printed
// relative to the folder they were made in.
#include "tests/e2e/conformance/conformance.h"

#include <cstdio>
#include <cstring>

namespace conformance {
namespace {

struct NameCase {
    const char* name;
    const char* folder; // relative to the scratch folder; "<missing>" for one that is not there
    bool trailingBackslash;
    const char* prefix;
    UINT unique;
};

const NameCase NameCases[] = {
    {"name-created", "", false, "UPD", 0},
    {"name-trailing-backslash", "", true, "UPD", 0},
    {"name-long-prefix-cut", "", false, "ABCDEF", 0},
    {"name-empty-prefix", "", false, "", 0},
    {"name-given-number", "", false, "UPD", 0x1234},
    {"name-given-number-high-bits", "", false, "UPD", 0x12345},
    {"name-in-missing-folder", "missing", false, "UPD", 0},
    {"name-given-number-missing-folder", "missing", false, "UPD", 0x1234},
};

void RunNameCase(const NameCase& c) {
    ClearScratch();
    std::string folder = WinPath(c.folder);
    if (c.trailingBackslash) {
        folder += "\\";
    }
    char name[MAX_PATH + 16] = {};
    SetLastError(0xDEAD);
    const UINT number = GetTempFileNameA(folder.c_str(), c.prefix, c.unique, name);
    if (number == 0) {
        const std::string error = LastError();
        Print("temp", c.name, "fail " + error + " left=" + Listing(""));
        return;
    }
    // The name is the folder, a backslash, at most three characters of the
    // prefix, the number in hexadecimal and ".tmp".
    const std::string stem = WinPath(c.folder) + "\\";
    const std::string full = name;
    std::string observed = "number=";
    observed += c.unique != 0 ? Hex(number) : (number <= 0xFFFF ? "in-range" : Hex(number));
    if (full.compare(0, stem.size(), stem) != 0) {
        observed += " name-outside-folder";
    } else {
        const std::string rest = full.substr(stem.size());
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.3s%x.tmp", c.prefix, number);
        observed += rest == expected ? " name=prefix+hex(number).tmp" : " name=" + Escape(rest);
    }
    std::string left = Listing("");
    if (c.unique == 0) {
        // Drop the varying number from the listing of a made file.
        char made[64];
        std::snprintf(made, sizeof made, "%.3s%x.tmp", c.prefix, number);
        const size_t at = left.find(made);
        if (at != std::string::npos) {
            left.replace(at, std::strlen(made), "<made>");
        }
    }
    Print("temp", c.name, observed + " left=" + left);
}

} // namespace

void RunTemp() {
    char path[MAX_PATH + 1] = {};
    SetLastError(0xDEAD);
    const DWORD length = GetTempPathA(sizeof path, path);
    const size_t text = std::strlen(path);
    const DWORD attributes = GetFileAttributesA(path);
    Print("temp", "path-shape",
          std::string("result=strlen:") + (length == text ? "yes" : "no") +
              " backslash-end:" + (text > 0 && path[text - 1] == '\\' ? "yes" : "no") + " drive:" +
              (text > 2 && path[1] == ':' && path[2] == '\\' ? "yes" : "no") + " folder:" +
              (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                   ? "yes"
                   : "no"));
    char small[2] = {'x', 'x'};
    const DWORD needed = GetTempPathA(sizeof small, small);
    Print("temp", "path-small-buffer",
          std::string("needed=length+1:") + (needed == length + 1 ? "yes" : "no"));
    const DWORD exact = GetTempPathA(length, path);
    Print("temp", "path-buffer-of-length",
          std::string("needed=length+1:") + (exact == length + 1 ? "yes" : "no"));
    const DWORD fits = GetTempPathA(length + 1, path);
    Print("temp", "path-buffer-of-length+1",
          std::string("result=length:") + (fits == length ? "yes" : "no"));
    for (const NameCase& c : NameCases) {
        RunNameCase(c);
    }
    // Two names in a row in the same folder are different files.
    ClearScratch();
    char first[MAX_PATH + 16] = {};
    char second[MAX_PATH + 16] = {};
    const UINT a = GetTempFileNameA(WinPath("").c_str(), "UPD", 0, first);
    const UINT b = GetTempFileNameA(WinPath("").c_str(), "UPD", 0, second);
    Print("temp", "name-twice",
          std::string("both:") + (a != 0 && b != 0 ? "yes" : "no") +
              " differ:" + (std::strcmp(first, second) != 0 ? "yes" : "no") +
              " files:" + std::to_string(Listing("").find(' ') != std::string::npos ? 2 : 1));
}

} // namespace conformance
