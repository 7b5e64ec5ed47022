/*
 * Turns a MemberSelection into a MemberSelector that decides, entry by entry, whether a host file
 * stays out, whether its member is stored, and how late its timestamp may be. Patterns are
 * compiled once into NamePatterns, each with a matched flag. LeavesOut and Stored set those flags
 * as they test names, so Report is meaningful only after every entry has been offered: it then
 * prints the gathered clutter in one line and warns for each exclude or store pattern left
 * unmatched. The output path is fixed at construction and compared by file identity, not by name.
 */
#include "tools/fa2/package/member_selection.h"

#include "tools/fa2/diagnostics.h"
#include "tools/fa2/host/file_times.h"
#include "tools/fa2/host/host.h"
#include "tools/fa2/package/reproducible_time.h"

#include <algorithm>

namespace {

// Items are separated by ", "; an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        text += text.empty() ? "" : ", ";
        text += item;
    }
    return text;
}

} // namespace

const std::vector<std::string>& DefaultExcludes() {
    // Built once on first use; the same list feeds SelectionHelp and the --no-default-excludes
    // help, so a change here shows in both.
    static const std::vector<std::string> patterns = {
        "Thumbs.db", "ehthumbs.db", "desktop.ini", ".DS_Store", "._*", ".git",
        ".svn",      "*~",          ".*.swp",      "#*#",       ".#*"};
    return patterns;
}

std::string SelectionHelp() {
    return "A member is named by its file's base name in code page 932, at most 14 bytes: a "
           "UTF-8 name is converted, a name that is not UTF-8 but Shift-JIS (a folder unpacked "
           "from an archive made on Japanese Windows) is taken byte for byte, and any other "
           "name is refused. --exclude and --store patterns ('*', '?', [...]) match names "
           "without regard to case, as the updater matches member names ('*.pak' matches "
           "DATA.PAK); '?' and [...] stand for one byte, and a pattern that matches nothing is "
           "a warning. Left out by default, in one line that says what: " +
           Joined(DefaultExcludes()) +
           " (--no-default-excludes keeps them). The output itself is never a member: found "
           "among the inputs, it is left out with a line that says so.";
}

void AddExcludeOptions(CLI::App& command, MemberSelection& selection) {
    // allow_extra_args(false) makes each --exclude take exactly one pattern, so a positional
    // argument after it is not taken as another pattern; several patterns need the option
    // repeated.
    command
        .add_option("--exclude", selection.excludes,
                    "leave out files (and, in a folder, subfolders) whose name matches PATTERN, "
                    "without regard to case (repeatable)")
        ->type_name("PATTERN")
        ->allow_extra_args(false);
    // The lambda holds selection by reference, so selection must outlive parsing. It only ever
    // clears the flag; without the option the default of true stands.
    command.add_flag_function(
        "--no-default-excludes", [&selection](std::int64_t) { selection.defaultExcludes = false; },
        "keep what is left out by default: " + Joined(DefaultExcludes()));
}

void AddSelectionOptions(CLI::App& command, MemberSelection& selection) {
    AddExcludeOptions(command, selection);
    command
        .add_option("--store", selection.stores,
                    "store members whose name matches PATTERN uncompressed, without regard to "
                    "case (repeatable)")
        ->type_name("PATTERN")
        ->allow_extra_args(false);
    // Kept as text here; latestTime is filled from it separately.
    command.add_option("--mtime", selection.mtime, ReproducibleTimeHelp)->type_name("TIME");
}

// With default excludes turned off, clutter_ is empty and never matches; Report never warns about
// clutter patterns either way.
MemberSelector::MemberSelector(const MemberSelection& selection, std::string label)
    : label_(std::move(label)), excludes_(Patterns(selection.excludes)),
      clutter_(
          Patterns(selection.defaultExcludes ? DefaultExcludes() : std::vector<std::string>{})),
      stores_(Patterns(selection.stores)), latestTime_(selection.latestTime) {
    // output_ is set only when the output already exists, because equivalent needs both files to
    // exist. The error_code overloads make a failed check count as no output instead of throwing.
    std::error_code error;
    if (!selection.output.empty() &&
        std::filesystem::exists(PathFromUtf8(selection.output), error)) {
        output_ = PathFromUtf8(selection.output);
    }
}

std::vector<MemberSelector::CountedPattern>
MemberSelector::Patterns(const std::vector<std::string>& texts) {
    std::vector<CountedPattern> patterns;
    for (const std::string& text : texts) {
        patterns.push_back({NamePattern(text)});
    }
    return patterns;
}

// Every pattern is tried, not just up to the first match, so each one that matches is marked:
// "*.bak" and "old*" are both marked by "old.bak", and Report warns about neither.
bool MemberSelector::MatchAny(std::vector<CountedPattern>& patterns, const std::string& name) {
    bool any = false;
    for (CountedPattern& counted : patterns) {
        if (counted.pattern.Matches(name)) {
            counted.matched = true;
            any = true;
        }
    }
    return any;
}

bool MemberSelector::LeavesOut(const std::string& path, const std::string& name,
                               const std::string& shown) {
    std::error_code error;
    // Comparing identity catches the output under another spelling, a relative path or a link. On
    // error, equivalent yields false and the entry goes on to the patterns.
    if (!output_.empty() && std::filesystem::equivalent(PathFromUtf8(path), output_, error)) {
        PrintProblem(path, "left out: it is the output being written");
        return true;
    }
    // Checked in this order and stopping at the first hit: a name matched by both an --exclude and
    // a default pattern is not listed as clutter.
    if (MatchAny(excludes_, name)) {
        return true;
    }
    if (MatchAny(clutter_, name)) {
        clutterLeft_.push_back(shown);
        return true;
    }
    return false;
}

// Marks store patterns as it matches, for Report.
bool MemberSelector::Stored(const std::string& name) {
    return MatchAny(stores_, name);
}

FILETIME MemberSelector::Stamp(FILETIME modified) const {
    if (!latestTime_) {
        return modified;
    }
    // Seconds since 1970 become 100-ns ticks since 1601. Even the largest uint32 time stays far
    // below the 64-bit limit, so this cannot overflow. A file modified after the limit takes the
    // limit; an earlier one keeps its own time.
    const uint64_t latest =
        (*latestTime_ + static_cast<uint64_t>(SecondsFrom1601To1970)) * FileTimeTicksPerSecond;
    return FileTimeFromTicks(std::min(FileTimeTicks(modified), latest));
}

void MemberSelector::Report() {
    if (!clutterLeft_.empty()) {
        // Sorted, and said once where two trees hold the same (fa2 diff).
        std::sort(clutterLeft_.begin(), clutterLeft_.end());
        // Duplicates can only be dropped once equal names sit next to each other, hence the sort
        // first.
        clutterLeft_.erase(std::unique(clutterLeft_.begin(), clutterLeft_.end()),
                           clutterLeft_.end());
        PrintProblem(label_, "left out as clutter: " + Joined(clutterLeft_) +
                                 " (--no-default-excludes keeps such files)");
    }
    // Only --exclude and --store patterns are warned about; the default clutter list never is.
    for (const CountedPattern& exclude : excludes_) {
        if (!exclude.matched) {
            PrintWarning(label_, "--exclude '" + exclude.pattern.Text() + "' matches nothing");
        }
    }
    for (const CountedPattern& store : stores_) {
        if (!store.matched) {
            PrintWarning(label_, "--store '" + store.pattern.Text() + "' matches no member");
        }
    }
}
