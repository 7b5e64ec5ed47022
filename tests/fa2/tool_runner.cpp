/*
 * Runs the built fa2 tool as a child process in a given folder, capturing stdout and stderr
 * through temporary files there, and gives back its exit code and text. Other helpers read and
 * write files, get and set modification times, split list output into fields, and build package
 * members. HeaderOf, PlainEntryOf and MemberOffset view a package's bytes in place so tests can
 * damage them directly. ToolTest gives each test its own mkdtemp scratch folder in SetUp and
 * removes it in TearDown. Path, Run and SavePackage all rely on that folder.
 */
#include "tests/fa2/tool_runner.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fa2test {

namespace {

// Reads the whole file as bytes. A file that cannot be opened yields an empty string, not an
// error.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

ToolResult RunFa2(const std::vector<std::string>& arguments,
                  const std::filesystem::path& workingFolder) {
    // The tool's path is argv[0], and RunProgram also passes it to execv as the program to run.
    std::vector<std::string> argv{FA2_TOOL_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunProgram(argv, workingFolder);
}

// argv is taken by value so that data() gives the non-const char pointers execv wants. The
// pointers stay valid while this copy lives.
ToolResult RunProgram(std::vector<std::string> argv, const std::filesystem::path& workingFolder) {
    const std::filesystem::path outPath = workingFolder / ".fa2-stdout";
    const std::filesystem::path errPath = workingFolder / ".fa2-stderr";
    std::vector<char*> pointers;
    for (std::string& argument : argv) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The capture files are opened before chdir, so a relative workingFolder still names the
        // right place. Any failure in this setup, like a failed execv, ends the child with 127,
        // which the caller sees as an exit code rather than an exception.
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(workingFolder.c_str()) != 0) {
            _exit(127);
        }
        execv(pointers[0], pointers.data());
        // _exit keeps the child from running the parent's exit handlers or flushing its buffers.
        _exit(127);
    }
    int status = 0;
    // Throws only when fork or waitpid fails. A child that ran and failed still returns a result.
    if (child < 0 || waitpid(child, &status, 0) != child) {
        throw std::runtime_error("cannot run " + argv[0]);
    }
    ToolResult result;
    // A child killed by a signal reports 128 plus the signal number, as shells do.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadText(outPath);
    result.err = ReadText(errPath);
    // The capture files are removed so they do not appear in later listings of the working folder.
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return result;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    const std::string text = ReadText(path);
    return {text.begin(), text.end()};
}

// Replaces the file's contents and throws if the write did not complete.
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

timespec ModificationTime(const std::filesystem::path& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        throw std::runtime_error("cannot stat " + path.string());
    }
    return status.st_mtim;
}

// Sets both the access and the modification time to time. A flags value of 0 follows symbolic
// links.
void SetModificationTime(const std::filesystem::path& path, timespec time) {
    const timespec times[2] = {time, time};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
        throw std::runtime_error("cannot set the time of " + path.string());
    }
}

// Each line becomes one row of tab-separated fields. An empty line gives an empty row, and a
// trailing tab adds no empty last field.
std::vector<std::vector<std::string>> ListRows(const std::string& listing) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        std::string field;
        while (std::getline(parts, field, '\t')) {
            fields.push_back(field);
        }
        rows.push_back(fields);
    }
    return rows;
}

std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Sorted so comparisons do not depend on the filesystem's order. Dot files are included.
    std::sort(names.begin(), names.end());
    return names;
}

FILETIME FileTime(uint64_t ticks) {
    // Low 32 bits first, then the high 32 bits.
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

PackageMemberSource Member(const std::string& name, const std::string& content, bool compress,
                           uint64_t ticks) {
    PackageMemberSource member;
    member.name = name;
    member.data = Bytes(content);
    member.timestamp = FileTime(ticks);
    member.compress = compress;
    return member;
}

// Needs at least a header's bytes. The reference dangles after any resize or insert of the vector,
// so call again afterwards.
PackageHeader& HeaderOf(std::vector<uint8_t>& package) {
    return *reinterpret_cast<PackageHeader*>(package.data());
}

// Only valid for a plain directory, and index is not checked against EntryCount.
PackageEntry& PlainEntryOf(std::vector<uint8_t>& package, size_t index) {
    return reinterpret_cast<PackageEntry*>(package.data() +
                                           HeaderOf(package).DirectoryOffset)[index];
}

// Members' stored bytes follow the header in directory order, each padded by AlignedStoredSize.
// For example, index 1 is the header size plus A.INI's aligned stored size.
size_t MemberOffset(std::vector<uint8_t>& package, size_t index) {
    size_t offset = sizeof(PackageHeader);
    for (size_t i = 0; i < index; ++i) {
        offset += AlignedStoredSize(PlainEntryOf(package, i).StoredSize);
    }
    return offset;
}

void ToolTest::SetUp() {
    // mkdtemp replaces the XXXXXX in place, so the string holds the new folder's name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "fa2-tool-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch folder");
    }
    folder_ = pattern;
}

void ToolTest::TearDown() {
    std::filesystem::remove_all(folder_);
}

// Always the same file name, so each call overwrites the previous package.
std::string ToolTest::SavePackage(const std::vector<uint8_t>& package) const {
    WriteBytes(Path("pkg.fa2"), package);
    return Path("pkg.fa2").string();
}

// An EXPECT failure here does not stop the test, and the names are still collected. row.at(0)
// throws on an empty output line.
std::vector<std::string> ToolTest::ListedNames(const std::string& file) const {
    const ToolResult listed = Run({"list", file});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    std::vector<std::string> names;
    for (const auto& row : ListRows(listed.out)) {
        names.push_back(row.at(0));
    }
    return names;
}

} // namespace fa2test
