// Signing as the last step of fa2 build: a command the author gives runs on
// the finished image, and what it writes is checked before it is the output.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

struct PackageFile;

// Takes a file's bytes in order, piece by piece.
using BytesTaker = std::function<void(std::span<const uint8_t>)>;

// Runs the command ({in}: the unsigned image, which writeUnsigned gives,
// {out}: where the signed one goes, each replaced by a quoted path in a
// scratch folder of the system's temporary folder) and gives the signed
// image to takeSigned once it has passed the checks of fa2 test that
// signing could break: its length against its headers, a signature
// present, the package (compared with package) and its integrity record,
// and the PE checksum where present. Each image is read piece by piece
// (whole only to say what is wrong with one). Throws ToolError naming
// output (or --sign-command) with the reason otherwise.
void SignImage(const std::string& command,
               const std::function<void(const BytesTaker&)>& writeUnsigned,
               const PackageFile& package, const std::string& output, const BytesTaker& takeSigned);
