// A package or UPDATE.EXE file on disk, read as fa2 reads it: `fa2 list` and
// `fa2 test` run in process on the file, and the program's own reader opens
// it by name (OpenPackageFile). A package that test passes must be
// one that every reader takes whole, and the program's reader must see the
// same directory in the file as in memory.
#include "archive/extract.h"
#include "archive/package.h"
#include "platform/posix/host.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/fa2/commands/commands.h"
#include "tools/fa2/diagnostics.h"
#include "tools/fa2/package/member_data.h"
#include "tools/fa2/package/package_file.h"
#include "tools/fa2/pe/pe_image.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

// The plain process, with the GlobalAlloc blocks counted and no one to
// answer a message box.
struct CountingProcess : posix::Surroundings {
    int AnswerMessageBox(HWND, const char*, const char*, UINT) override { return IDOK; }
    void BlocksInUseChanged(int delta) override { blocks += delta; }
    int blocks = 0;
};

CountingProcess Process;
std::string HostFile;
constexpr const char* ProgramFile = "F:\\PACKAGE.FA2";

// One fa2 command in process, caught as fa2's main catches it; true when it
// would exit with 0. Any other exception escapes as a finding.
bool RunCommand(const std::string& command) {
    CLI::App app("fa2 in process", "fa2");
    app.require_subcommand(1);
    app.allow_windows_style_options(false);
    AddListCommand(app);
    AddTestCommand(app);
    std::vector<std::string> arguments{HostFile, command}; // CLI11 takes them last first
    try {
        app.parse(arguments);
    } catch (const CLI::RuntimeError& error) {
        return error.get_exit_code() == 0;
    } catch (const ToolError&) {
        return false;
    }
    return true;
}

// Every member of a package that test passed reads back at its size, read
// from the file piece by piece as the program's reader gives it from memory.
void CheckEveryMember(const uint8_t* data, size_t size) {
    const PackageFile file = ReadPackageFile(HostFile);
    const std::vector<PackageMember> members = LayOutMembers(ReadDirectory(file).Entries());
    for (const PackageMember& member : members) {
        std::vector<uint8_t> streamed;
        fuzz::Require(ReadMember(file, member,
                                 [&streamed](std::span<const uint8_t> bytes) {
                                     streamed.insert(streamed.end(), bytes.begin(), bytes.end());
                                 })
                          .empty(),
                      "every member of a package that test passes can be read");
        fuzz::Require(streamed.size() == member.entry.Size, "a member reads back at its size");
        if (pe::LooksLikeImage(std::span<const uint8_t>(data, size))) {
            continue; // the package lies inside the image
        }
        HGLOBAL block = nullptr;
        MemberDataResult result;
        const BYTE* whole = ReadMemberData(data, static_cast<DWORD>(size), &member.entry,
                                           member.offset, &block, &result);
        fuzz::Require(whole != nullptr && std::equal(streamed.begin(), streamed.end(), whole),
                      "a member streamed from the file is the one the program reads from memory");
        if (block != nullptr) {
            GlobalFree(block);
        }
    }
    fuzz::Require(DataAreaEnd(members) == file.header.DirectoryOffset,
                  "test passes only a directory right after the members");
}

// OpenPackageFile and OpenPackage agree, on the directory and on why they
// refuse; nothing stays allocated.
void CompareProgramReaders(const uint8_t* data, size_t size, bool tested, bool listed) {
    PackageOpenResult fileResult;
    PackageHeader* fromFile = OpenPackageFile(ProgramFile, &fileResult);
    if (tested) {
        fuzz::Require(fromFile != nullptr, "the program opens a file that test passes");
    }
    fuzz::Require((fromFile != nullptr) == listed, "list takes exactly what the program opens");
    if (size > 0) {
        const std::vector<BYTE> bytes(data, data + size);
        PackageOpenResult memoryResult;
        PackageHeader* fromMemory =
            OpenPackage(bytes.data(), static_cast<DWORD>(bytes.size()), &memoryResult);
        fuzz::Require((fromFile == nullptr) == (fromMemory == nullptr),
                      "the program opens a package from a file as from memory");
        fuzz::Require(fileResult.Failure == memoryResult.Failure,
                      "a file and the same bytes in memory are refused for the same reason");
        if (fromFile != nullptr) {
            const size_t length =
                sizeof(PackageHeader) + sizeof(PackageEntry) * fromFile->EntryCount;
            fuzz::Require(std::memcmp(fromFile, fromMemory, length) == 0,
                          "the directory read from a file is the one read from memory");
        }
        if (fromMemory != nullptr) {
            GlobalFree(fromMemory);
        }
    }
    if (fromFile != nullptr) {
        GlobalFree(fromFile);
    }
    fuzz::Require(Process.blocks == 0, "OpenPackage leaves no block allocated");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::SilenceStreams();
    posix::SetSurroundings(&Process);
    posix::MapDrive('F', fuzz::ScratchFolder());
    HostFile = (fuzz::ScratchFolder() / "PACKAGE.FA2").string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile(HostFile, data, size);
    const bool listed = RunCommand("list");
    const bool tested = RunCommand("test");
    if (tested) {
        fuzz::Require(listed, "list takes a package that test passes");
        CheckEveryMember(data, size);
    }
    const bool image = pe::LooksLikeImage(std::span<const uint8_t>(data, size));
    if (!image) {
        CompareProgramReaders(data, size, tested, listed);
    }
    return 0;
}
