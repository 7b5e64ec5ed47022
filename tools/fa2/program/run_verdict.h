// What the update run would do, told from the program's own decisions: its
// selection of entries (SelectUpdateEntries, SelectCopyEntries), its check
// before writing (FindRefusedEntry), the member lookup of extraction
// (FindPackageMember), what extraction and OverwriteOnly do at a destination
// (ActionAtDestination, PassedOverByOverwriteOnly).
#pragma once

#include <string>
#include <vector>

struct RunVerdict {
    enum class Outcome {
        GoesThrough,        // every entry is written or copied (the discs at hand)
        StopsBeforeWriting, // the run ends before anything is written
        StopsAfterWriting,  // the run ends after the entries in `written`
    };
    Outcome outcome = Outcome::GoesThrough;
    std::string key;    // where it stops: "UpdateFile01", or "UPDATE" when nothing applies
    std::string reason; // why, in words (UTF-8)
    // The boxes the program shows there, in order (code page 932).
    std::vector<std::string> messages;
    // The update entries written before the stop, by key.
    std::vector<std::string> written;
    // The discs that the copy entries ask for, in order of first need.
    std::vector<int> discs;
};

// The verdict for the install variant and install folder of InstallRecord,
// UPDATE.INI at UpdateIniPath and PackageDirectory (null: members are not
// looked up). With destinationsKnown, the install folder is the real one and
// what stands at each destination counts (a folder in the way, a folder of
// the path that is not there); without, destinations are taken as existing
// files. Leaves UpdateList and CopyList as the run selects them.
RunVerdict PredictUpdateRun(bool destinationsKnown);

// The verdict as one line: "the update goes through ...", or "the updater
// stops at KEY before writing anything: REASON ...".
std::string VerdictLine(const RunVerdict& verdict);
