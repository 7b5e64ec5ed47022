// Which host files go in: exclude patterns, the clutter left out by default,
// store patterns and the output, applied to one run's entries; shared by
// fa2 create, build and diff.
#pragma once

#include "tools/fa2/package/name_pattern.h"

#include <CLI/CLI.hpp>

#include "platform/win32.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Which files go in and how they are stored.
struct MemberSelection {
    std::vector<std::string> excludes; // --exclude: names left out
    bool defaultExcludes = true;       // leave out DefaultExcludes() too
    std::vector<std::string> stores;   // --store: members stored uncompressed
    std::string output;                // the file being written: never a member
    std::string mtime;                 // --mtime as given
    // Members are stamped no later than this (seconds since 1970): --mtime
    // or SOURCE_DATE_EPOCH, resolved by ReproducibleTime.
    std::optional<uint32_t> latestTime;
};

// What is left out unless --no-default-excludes: the clutter that file
// browsers, editors and version control leave in a folder.
const std::vector<std::string>& DefaultExcludes();

// How files become members and which go in, for the help of create and
// build.
std::string SelectionHelp();

// --exclude and --no-default-excludes (create, build and diff).
void AddExcludeOptions(CLI::App& command, MemberSelection& selection);

// Those, --store and --mtime, which create and build share.
void AddSelectionOptions(CLI::App& command, MemberSelection& selection);

// Applies a MemberSelection to one run's entries, then says what it left
// out and which patterns matched nothing.
class MemberSelector {
  public:
    MemberSelector(const MemberSelection& selection, std::string label);

    // Whether the entry at path, called name (as text), stays out; the
    // output is said at once, clutter (as shown) in one line by Report.
    bool LeavesOut(const std::string& path, const std::string& name, const std::string& shown);

    // Whether a store pattern matches the member name (as text).
    bool Stored(const std::string& name);

    // A file's modification time as its member's timestamp: no later than
    // the selection's latest time.
    FILETIME Stamp(FILETIME modified) const;

    // One line for the clutter left out, a warning for each pattern that
    // matched nothing; all naming the label.
    void Report();

  private:
    // A pattern and whether it has matched anything yet.
    struct CountedPattern {
        NamePattern pattern;
        bool matched = false;
    };
    static std::vector<CountedPattern> Patterns(const std::vector<std::string>& texts);
    static bool MatchAny(std::vector<CountedPattern>& patterns, const std::string& name);

    std::string label_;
    std::filesystem::path output_; // empty when there is no output file yet
    std::vector<CountedPattern> excludes_;
    std::vector<CountedPattern> clutter_;
    std::vector<CountedPattern> stores_;
    std::vector<std::string> clutterLeft_;
    std::optional<uint32_t> latestTime_;
};
