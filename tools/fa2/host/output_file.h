// Writing a file so that it is either left as it was or replaced whole.
#pragma once

#include "platform/win32.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

// Where an output named path is written. fa2 writes regular files only, and
// writes through a symbolic link: the target is path itself, or the file at
// the end of its chain of links (made there when the chain ends in a name
// that does not exist yet; on Windows a link must lead to an existing
// file). Throws ToolError naming path, and writes nothing, when what is
// there is a folder, a device, a FIFO, a socket or anything else but a
// regular file, or when the chain of links does not end.
// How fa2 writes a file, for the help of the commands that write.
inline constexpr const char* OutputHelp =
    "Each file is written whole or not at all: a temporary file beside it is renamed over it. "
    "What is there must be a regular file (or nothing): a folder, a device or a FIFO is "
    "refused. A symbolic link is written through: the file at the end of its chain of links "
    "is replaced (or made, for a link that leads nowhere yet) and the links stay. The new "
    "file takes the name written to; other hard links to the old file keep the old bytes, "
    "and a warning says so.";

struct OutputTarget {
    std::string path; // the file that is replaced (or made)
    bool exists = false;
    uint64_t otherLinks = 0; // hard links to it besides this name
};
OutputTarget ResolveOutput(const std::string& path);

// A file made under a temporary name beside the output's target
// (ResolveOutput) and renamed over it by Commit, so that the target keeps
// its old bytes until then; the temporary file is removed if Commit is never
// reached or fails. The rename gives the name a new file: other hard links
// to the old one keep the old bytes (a warning says so after the rename). Each step throws
// ToolError naming path. WriteAt and ReadAt may be called from several
// threads at once for distinct ranges. posix/ and windows/ hold the two
// forms, output_file.cpp what they share.
class OutputFile {
  public:
    explicit OutputFile(std::string path);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    void Append(std::span<const uint8_t> bytes);
    // Writes at offset; Append goes on from the end of what it appended.
    void WriteAt(uint64_t offset, std::span<const uint8_t> bytes);
    // Reads back bytes written before.
    void ReadAt(uint64_t offset, std::span<uint8_t> bytes);
    // Gives the file the modification (and access) time when one is given,
    // flushes it to the disk and renames it over path.
    void Commit(const FILETIME* modified);

  private:
    [[noreturn]] void Fail(const std::string& problem) const;
    // After the rename: the warning about other hard links, if any.
    void NoteOtherLinks() const;
    // Before the rename: what is at path must still be the target.
    void CheckTargetUnchanged() const;

    std::string path_;
    OutputTarget target_;
    std::filesystem::path temporary_;
    intptr_t handle_ = -1; // a file descriptor, or a HANDLE
    bool open_ = false;
    uint64_t end_ = 0; // where Append goes on
};

// Writes bytes to a temporary file beside path's target, gives it the
// modification (and access) time when one is given, flushes it to the disk
// and renames it over the target. Returns empty on success, else what went
// wrong; the temporary file is removed.
std::string WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                                const FILETIME* modified);
