/*
 * Builds JSON text by hand. JsonString, JsonNumber and JsonBool turn values into JSON tokens.
 * JsonObject and JsonArray join tokens that are already JSON text and add no escaping of their
 * own, so nesting works by passing one's Text() as another's value.
 */
#include "tools/fa2/json.h"

#include "tools/fa2/shown_text.h"

#include <cstdio>
#include <iostream>

std::string JsonString(std::string_view text) {
    const std::string shown = ShownText(text);
    std::string out = "\"";
    for (const char c : shown) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string JsonNumber(uint64_t value) {
    return std::to_string(value);
}

std::string JsonBool(bool value) {
    return value ? "true" : "false";
}

JsonObject& JsonObject::Add(std::string_view key, std::string value) {
    members_.emplace_back(JsonString(key), std::move(value));
    return *this;
}

std::string JsonObject::Text() const {
    std::string text = "{";
    for (const auto& [key, value] : members_) {
        // After the opening brace alone the size is 1, so only members after the first get a
        // leading comma.
        text += text.size() > 1 ? "," : "";
        text += key + ":" + value;
    }
    return text + "}";
}

std::string JsonArray(const std::vector<std::string>& values) {
    std::string text = "[";
    for (const std::string& value : values) {
        text += text.size() > 1 ? "," : "";
        text += value;
    }
    return text + "]";
}

void PrintJson(const JsonObject& document) {
    std::cout << document.Text() << '\n';
}
