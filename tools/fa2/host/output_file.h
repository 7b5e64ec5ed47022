// Writing a file so that it is either left as it was or replaced whole.
#pragma once

#include "platform/win32.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

// A file made under a temporary name beside path and renamed over path by
// Commit, so that path keeps its old bytes until then; the temporary file is
// removed if Commit is never reached or fails. Each step throws ToolError
// naming path. WriteAt and ReadAt may be called from several threads at once
// for distinct ranges. posix/ and windows/ hold the two forms,
// output_file.cpp what they share.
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

    std::string path_;
    std::filesystem::path temporary_;
    intptr_t handle_ = -1; // a file descriptor, or a HANDLE
    bool open_ = false;
    uint64_t end_ = 0; // where Append goes on
};

// Writes bytes to a temporary file beside path, gives it the modification
// (and access) time when one is given, flushes it to the disk and renames it
// over path. Returns empty on success, else what went wrong; the temporary
// file is removed.
std::string WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                                const FILETIME* modified);
