// The JSON documents that --json prints (docs/json.md gives their schemas):
// values written as text, every string valid UTF-8 (bytes that are not
// text shown as \xNN first, as in every message).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A JSON string of the text: ShownText, then quoted and escaped.
std::string JsonString(std::string_view text);
std::string JsonNumber(uint64_t value);
std::string JsonBool(bool value);

// An object's members in the order added.
class JsonObject {
  public:
    JsonObject& Add(std::string_view key, std::string value);
    std::string Text() const;

  private:
    std::vector<std::pair<std::string, std::string>> members_;
};

std::string JsonArray(const std::vector<std::string>& values);

// --json's help.
inline constexpr const char* JsonHelp =
    "print one JSON document on stdout instead (its schema: docs/json.md)";

// Prints the document on stdout, on one line.
void PrintJson(const JsonObject& document);
