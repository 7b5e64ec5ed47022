// Member extraction from a fuzzed package on the scripted machine: every
// member, and a few fixed names, written with ExtractPackageMember into an
// install folder. What is written must be the member's bytes (stored, or as
// the block decoder gives them); a refused member leaves no file behind; and
// after each input no GlobalAlloc block may be left in use.
#include "archive/decompress.h"
#include "archive/extract.h"
#include "archive/package.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/machine/machine.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Names looked up besides the members' own: the one start-up extracts, the
// same in other case, one no package holds, the empty name, and one longer
// than a name field.
const char* const FixedNames[] = {"UPDATE.INI", "update.ini", "MISSING.DAT", "",
                                  "ABCDEFGHIJKLMNOP.DAT"};

// What the member's Size bytes are, read independently of extraction; false
// when they cannot be had.
bool ExpectedBytes(const PackageEntry& entry, uint64_t offset, std::vector<uint8_t>& bytes) {
    if (offset + entry.StoredSize > PackageImage.Length) {
        return false;
    }
    const BYTE* stored = PackageImage.Data + offset;
    if ((entry.EntryFlags & MemberCompressed) == 0) {
        if (entry.Size != entry.StoredSize) {
            return false;
        }
        bytes.assign(stored, stored + entry.Size);
        return true;
    }
    if (entry.Size > MostDecodedBytes(entry.StoredSize)) {
        return false;
    }
    bytes.assign(entry.Size, 0);
    BlockDecodeResult result;
    return DecompressBlock(bytes.data(), entry.Size, stored, entry.StoredSize, &result) == 1 &&
           result.Produced == entry.Size;
}

std::vector<uint8_t> ReadHostFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The first entry of that name without regard to single-byte case, as the
// program looks members up, and where its bytes begin.
const PackageEntry* FirstNamed(const char* name, uint64_t& offset) {
    const PackageEntry* entries = PackageEntries(PackageDirectory);
    uint64_t running = sizeof(PackageHeader);
    for (DWORD i = 0; i < PackageDirectory->EntryCount; ++i) {
        char entryName[PackageNameSize + 1] = {};
        std::memcpy(entryName, entries[i].Name, PackageNameSize);
        if (lstrcmpiA(entryName, name) == 0) {
            offset = running;
            return &entries[i];
        }
        running += AlignedMemberSize(entries[i].StoredSize);
    }
    return nullptr;
}

// Two install drives: C: with room for any member (4 GiB or more free passes
// every size), D: with room for small ones only.
struct InstallDrive {
    char letter;
    uint64_t freeBytes;
};
constexpr InstallDrive Drives[] = {{'C', 8ull << 30}, {'D', 1024}};

// Extracts the member called name to a file of its own on the drive; 1 when
// written.
int ExtractOne(const char* name, int number, const InstallDrive& drive,
               const fs::path& hostFolder) {
    const std::string file = "OUT" + std::to_string(number) + ".BIN";
    std::string destination(1, drive.letter);
    destination += ":\\GAME\\";
    destination += file;
    const int written = ExtractPackageMember(name, destination.c_str());
    uint64_t offset = 0;
    const PackageEntry* entry = FirstNamed(name, offset);
    std::vector<uint8_t> expected;
    const bool readable = entry != nullptr && entry->Size <= drive.freeBytes &&
                          ExpectedBytes(*entry, offset, expected);
    fuzz::Require(written == (readable ? 1 : 0),
                  "a member is written exactly when its bytes can be had and have room");
    const fs::path host = hostFolder / file;
    if (written) {
        fuzz::Require(ReadHostFile(host) == expected, "the file holds the member's bytes");
    } else {
        fuzz::Require(!fs::exists(host), "a refused member leaves no file");
    }
    return written;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    machine::TheMachine().Reset();
    return 0;
}

// Each input sets up the drives and resets the machine at its end, so that
// it frees all it allocated: libFuzzer runs a costly leak check after any
// input that does not.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    machine::Machine& machine = machine::TheMachine();
    for (const InstallDrive& drive : Drives) {
        const fs::path root = fuzz::FreshFolder(std::string(1, drive.letter));
        fs::create_directories(root / "GAME");
        machine.MapDrive(drive.letter, root);
        machine.drives[drive.letter].free = drive.freeBytes;
    }

    const std::vector<BYTE> image(data, data + size);
    PackageImage = {image.data(), static_cast<DWORD>(image.size())};
    PackageOpenResult opened;
    PackageDirectory = OpenPackage(image.data(), static_cast<DWORD>(size), &opened);
    if (PackageDirectory != nullptr) {
        std::vector<std::string> names;
        for (DWORD i = 0; i < PackageDirectory->EntryCount && i < 64; ++i) {
            char name[PackageNameSize + 1] = {};
            std::memcpy(name, PackageEntries(PackageDirectory)[i].Name, PackageNameSize);
            names.emplace_back(name);
        }
        names.insert(names.end(), std::begin(FixedNames), std::end(FixedNames));
        for (const InstallDrive& drive : Drives) {
            const fs::path folder = machine.HostPath(std::string(1, drive.letter) + ":\\GAME");
            int written = 0;
            for (size_t n = 0; n < names.size(); ++n) {
                written += ExtractOne(names[n].c_str(), static_cast<int>(n), drive, folder);
            }
            const auto files = std::distance(fs::directory_iterator(folder), {});
            fuzz::Require(files == written, "no temporary file is left in the install folder");
        }
        GlobalFree(PackageDirectory);
    }
    PackageDirectory = nullptr;
    PackageImage = {};
    fuzz::Require(machine.globalBlocksInUse == 0, "no GlobalAlloc block is left in use");
    machine.Reset();
    return 0;
}
