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
// naming path. output_file_posix.cpp and output_file_windows.cpp hold the two
// forms.
class OutputFile {
  public:
    explicit OutputFile(std::string path);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    void Append(std::span<const uint8_t> bytes);
    // Overwrites bytes already appended.
    void WriteAt(uint64_t offset, std::span<const uint8_t> bytes);
    // Gives the file the modification (and access) time when one is given,
    // flushes it to the disk and renames it over path.
    void Commit(const FILETIME* modified);

  private:
    [[noreturn]] void Fail(const std::string& problem);
    void Discard();

    std::string path_;
    std::filesystem::path temporary_;
    intptr_t handle_ = -1; // a file descriptor, or a HANDLE
    bool open_ = false;
};

// Writes bytes to a temporary file beside path, gives it the modification
// (and access) time when one is given, flushes it to the disk and renames it
// over path. Returns empty on success, else what went wrong; the temporary
// file is removed.
std::string WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                                const FILETIME* modified);
