// Writing a file so that it is either left as it was or replaced whole.
#pragma once

#include "platform/win32.h"

#include <cstdint>
#include <span>
#include <string>

// Writes bytes to a temporary file beside path, gives it the modification
// (and access) time when one is given, flushes it to the disk and renames it
// over path. Returns empty on success, else what went wrong; the temporary
// file is removed. output_file_posix.cpp and output_file_windows.cpp hold
// the two forms.
std::string WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                                const FILETIME* modified);
