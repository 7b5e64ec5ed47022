#include "tools/fa2/package/name_pattern.h"

#include "archive/package.h"
#include "tools/fa2/host/host.h"

#include <array>

namespace {

constexpr unsigned char FirstPrintable = 0x20;
constexpr unsigned char LastPrintable = 0x7E;

// For each printable ASCII character, the others that SameMemberName takes
// for equal to it (asked of the program, once).
const std::array<std::string, 128>& EqualCharacters() {
    static const std::array<std::string, 128> table = [] {
        std::array<std::string, 128> equal;
        for (unsigned c = FirstPrintable; c <= LastPrintable; ++c) {
            const char one[2] = {static_cast<char>(c), 0};
            for (unsigned other = FirstPrintable; other <= LastPrintable; ++other) {
                const char two[2] = {static_cast<char>(other), 0};
                if (other != c && SameMemberName(one, two)) {
                    equal[c] += static_cast<char>(other);
                }
            }
        }
        return equal;
    }();
    return table;
}

const std::string& EqualTo(char c) {
    static const std::string none;
    const auto byte = static_cast<unsigned char>(c);
    return byte < 128 ? EqualCharacters()[byte] : none;
}

void AppendQuoted(std::string& out, char c) {
    if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\' || c == '-' || c == '!' ||
        c == '^') {
        out += '\\';
    }
    out += c;
}

// A literal character: itself, or a bracket of it and its equals.
void AppendLiteral(std::string& out, char c) {
    const std::string& equal = EqualTo(c);
    if (equal.empty()) {
        AppendQuoted(out, c);
        return;
    }
    out += '[';
    AppendQuoted(out, c);
    for (const char other : equal) {
        AppendQuoted(out, other);
    }
    out += ']';
}

// The bracket expression at pattern[at] ('[') with the equals of every
// character it names added, into out; returns the index after its ']', or
// at when it has none (then '[' is a literal). Read as GlobMatches reads
// one: '!' or '^' negates, a first ']' is a member, '\' quotes, "a-z" is a
// range, and a class such as "[:alpha:]" is kept as it is.
size_t AppendBracket(std::string& out, const std::string& pattern, size_t at) {
    std::string copy = "[";
    std::string added;
    size_t i = at + 1;
    if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
        copy += pattern[i++];
    }
    const auto member = [&](size_t& k) {
        char c = pattern[k];
        if (c == '\\' && k + 1 < pattern.size()) {
            copy += pattern[k++];
            c = pattern[k];
        }
        copy += pattern[k++];
        return c;
    };
    bool first = true;
    while (i < pattern.size() && (first || pattern[i] != ']')) {
        first = false;
        if (pattern.compare(i, 2, "[:") == 0) {
            const size_t end = pattern.find(":]", i + 2);
            if (end != std::string::npos) {
                copy.append(pattern, i, end + 2 - i);
                i = end + 2;
                continue;
            }
        }
        const char low = member(i);
        char high = low;
        if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
            copy += pattern[i++];
            high = member(i);
        }
        for (unsigned c = static_cast<unsigned char>(low); c <= static_cast<unsigned char>(high);
             ++c) {
            for (const char other : EqualTo(static_cast<char>(c))) {
                AppendQuoted(added, other);
            }
        }
    }
    if (i >= pattern.size()) {
        return at;
    }
    out += copy;
    out += added;
    out += ']';
    return i + 1;
}

} // namespace

NamePattern::NamePattern(std::string pattern) : text_(std::move(pattern)) {
    size_t i = 0;
    while (i < text_.size()) {
        const char c = text_[i];
        if (c == '*' || c == '?') {
            caseBlind_ += c;
            ++i;
        } else if (c == '\\' && i + 1 < text_.size()) {
            AppendLiteral(caseBlind_, text_[i + 1]);
            i += 2;
        } else if (c == '[') {
            const size_t after = AppendBracket(caseBlind_, text_, i);
            if (after == i) {
                AppendLiteral(caseBlind_, c);
                ++i;
            } else {
                i = after;
            }
        } else {
            AppendLiteral(caseBlind_, c);
            ++i;
        }
    }
}

bool NamePattern::Matches(const std::string& name) const {
    return GlobMatches(caseBlind_, name);
}
