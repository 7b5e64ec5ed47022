// How fa2 reports what went wrong: "fa2: FILE: what is wrong" on stderr.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// A failure that ends a command; main prints it and exits with 1.
class ToolError : public std::runtime_error {
  public:
    ToolError(std::string file, const std::string& message)
        : std::runtime_error(message), file_(std::move(file)) {}
    const std::string& file() const { return file_; }

  private:
    std::string file_;
};

// "fa2: FILE: message" on stderr; bytes of the file's name or the message
// that are not UTF-8 are shown as \xNN (ShownName, ShownText).
void PrintProblem(const std::string& file, const std::string& message);
// "fa2: FILE: warning: message": something fa2 asks for that the program
// does without.
void PrintWarning(const std::string& file, const std::string& message);

// "fa2: FILE: member NAME: message"; name is shown as UTF-8.
void PrintMemberProblem(const std::string& file, const std::string& memberName,
                        const std::string& message);

// "1 byte", "2 bytes".
std::string ByteCount(uint64_t count);

// "0x0000014C" for HexNumber(0x14C, 8): digits wide at least, upper case.
std::string HexNumber(uint32_t value, int digits);
