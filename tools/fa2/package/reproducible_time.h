// The time a reproducible build stamps: --mtime TIME, else the
// SOURCE_DATE_EPOCH of the environment (the reproducible-builds convention).
// Members are stamped no later than it, and UPDATE.EXE's header carries it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Seconds since 1970-01-01 UTC in the text: a number ("1714566896") or a
// UTC time in ISO 8601 ("2024-05-01T12:34:56Z", 'T' or a blank between date
// and time, 'Z' optional). Empty when the text is neither or the time lies
// outside what a PE header's 32-bit time stamp holds (1970 to 2106).
std::optional<uint32_t> ParseReproducibleTime(const std::string& text);

// --mtime's text when given, else SOURCE_DATE_EPOCH when set, parsed; empty
// when neither is given. Throws ToolError naming the option or the variable
// when its text is not a time.
std::optional<uint32_t> ReproducibleTime(const std::string& mtimeOption);

// What --mtime's help says.
extern const char* const ReproducibleTimeHelp;
