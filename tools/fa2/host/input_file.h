// A file of the host opened for reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Opened by its UTF-8 name; each step throws ToolError naming the file.
class InputFile {
  public:
    explicit InputFile(const std::string& path);
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    bool IsFolder() const;
    uint64_t Size() const;
    // Reads up to count bytes (fewer at the end of the file, 0 there), going
    // on after interruptions.
    size_t ReadSome(uint8_t* into, size_t count);
    // Reads go on from offset.
    void Seek(uint64_t offset);

  private:
    std::string path_;
    intptr_t handle_; // a file descriptor, or a C runtime descriptor on Windows
    bool folder_ = false;
    uint64_t size_ = 0;
};
