/*
 * Converts text between UTF-8, UTF-16 and code page 932 with the Win32 conversion calls, and turns
 * scenario text into steps. ParseScenario reads the text line by line, drops a trailing CR,
 * converts each line to wide text, skips blank and '#' lines, and passes the rest to SplitWords.
 * SplitWords splits on blanks and tabs, honours quotes, and expands {CR} markers in each word.
 */
#include "tests/e2e/script.h"

#include <windows.h>

#include <sstream>
#include <stdexcept>

std::wstring FromUtf8(const std::string& utf8) {
    if (utf8.empty())
        return {};
    // Two passes: the first call, with no buffer, returns the length in wide characters, and the
    // second fills a string of exactly that size.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring text(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), text.data(), n);
    return text;
}

std::string ToUtf8(const std::wstring& text) {
    if (text.empty())
        return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string utf8(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), n, nullptr,
                        nullptr);
    return utf8;
}

std::string ToCp932(const std::wstring& text) {
    if (text.empty())
        return {};
    // Code page 932 is named outright, so the bytes do not depend on the system's ANSI code page.
    int n =
        WideCharToMultiByte(932, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(n, '\0');
    WideCharToMultiByte(932, 0, text.data(), int(text.size()), bytes.data(), n, nullptr, nullptr);
    return bytes;
}

static std::wstring ExpandMarkers(std::wstring word) {
    const std::wstring cr = L"{CR}";
    // The search resumes one past the replaced position, so the inserted CR is never scanned
    // again; "{CR}{CR}" gives two CRs.
    for (size_t at = word.find(cr); at != std::wstring::npos; at = word.find(cr, at + 1))
        word.replace(at, cr.size(), L"\r");
    return word;
}

static std::vector<std::wstring> SplitWords(const std::wstring& line, int number) {
    std::vector<std::wstring> words;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == L' ' || line[i] == L'\t') {
            ++i;
            continue;
        }
        std::wstring word;
        if (line[i] == L'"') {
            ++i;
            while (i < line.size() && line[i] != L'"') {
                // A backslash is dropped only when a quote follows it: "a\"b" yields a"b, while
                // "a\b" keeps the backslash.
                if (line[i] == L'\\' && i + 1 < line.size() && line[i + 1] == L'"')
                    ++i;
                word += line[i++];
            }
            if (i == line.size())
                throw std::runtime_error("line " + std::to_string(number) + ": unclosed quote");
            ++i;
        } else {
            while (i < line.size() && line[i] != L' ' && line[i] != L'\t')
                word += line[i++];
        }
        // Markers are expanded after quoting, so {CR} works inside and outside quotes; an empty
        // quoted word "" still counts as a word.
        words.push_back(ExpandMarkers(word));
    }
    return words;
}

std::vector<Step> ParseScenario(const std::string& utf8) {
    std::vector<Step> steps;
    std::istringstream in(utf8);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        std::wstring line = FromUtf8(raw);
        size_t first = line.find_first_not_of(L" \t");
        if (first == std::wstring::npos || line[first] == L'#')
            continue;
        // The 1-based line number is kept so that failure reports can name the scenario line.
        steps.push_back({number, SplitWords(line, number)});
    }
    return steps;
}
