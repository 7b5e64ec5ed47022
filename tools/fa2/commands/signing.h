// Signing as the last step of fa2 build: a command the author gives runs on
// the finished image, and what it writes is checked before it is the output.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Runs the command ({in}: the unsigned image, {out}: where the signed one
// goes, each replaced by a quoted path in a scratch folder of the system's
// temporary folder) and returns the signed image once it has passed the
// checks of fa2 test that signing could break: its length against its
// headers, a signature present, the package and its integrity record, and
// the PE checksum where present. Throws ToolError naming output (or
// --sign-command) with the reason otherwise.
std::vector<uint8_t> SignImage(const std::string& command, std::span<const uint8_t> image,
                               const std::vector<uint8_t>& package, const std::string& output);
