// Shell patterns over member names, matched as the program matches the
// names themselves: without regard to case.
#pragma once

#include <string>

// A pattern ('*', '?', '[...]', '\' quoting) matched by the host's
// GlobMatches against a name as text (UTF-8), with each single-byte
// character of the pattern standing for every character that the program's
// rule for member names (SameMemberName) takes for equal to it: "*.pak"
// matches "DATA.PAK". A character of several bytes matches itself, and '?'
// or a bracket stands for one byte. In UTF-8 no byte of a multi-byte
// character is an ASCII one, so "*~" never matches a name ending in "ミ"
// (whose code page 932 trail byte is '~').
class NamePattern {
  public:
    explicit NamePattern(std::string pattern);

    const std::string& Text() const { return text_; }
    bool Matches(const std::string& name) const;

  private:
    std::string text_;      // as given
    std::string caseBlind_; // what GlobMatches is given
};
