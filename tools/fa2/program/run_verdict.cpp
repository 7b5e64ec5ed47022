/*
 * Predicts how an update run ends by calling the updater's own selection, refusal check, member
 * lookup and destination rules in the order the run applies them, and then renders that prediction
 * as one line. PredictUpdateRun reads the shared records (InstallRecord, UpdateList, CopyList,
 * PackageDirectory) and stops at the first entry that would halt the run, keeping the update keys
 * written before it. VerdictLine turns the resulting RunVerdict into text. Messages stay in code
 * page 932 inside the verdict and are converted to UTF-8 only when quoted.
 */
#include "tools/fa2/program/run_verdict.h"

#include "tools/fa2/program/program_files.h"

#include "archive/extract.h"
#include "archive/package.h"
#include "common/messages.h"
#include "platform/cp932.h"
#include "updater/update_description.h"
#include "updater/update_entries.h"

#include <algorithm>

namespace {

// The conversion is lossy, so bytes that are not valid code page 932 still give text instead of
// failing.
std::string Utf8(const char* cp932Text) {
    return cp932::ToUtf8Lossy(cp932Text);
}

std::string Quoted(const char* cp932Text) {
    std::string quoted = "\"";
    quoted += Utf8(cp932Text);
    quoted += '"';
    return quoted;
}

// A message of the table composed as the program composes it.
std::string Composed(const char* format, const char* argument) {
    // Uses the same buffer size and wsprintfA call as the program, so the text matches the box the
    // program would show.
    char text[TextBufferSize];
    wsprintfA(text, format, argument);
    return text;
}

// Builds a stopping verdict; written defaults to empty for stops that come before any update entry
// is written.
RunVerdict Stop(RunVerdict::Outcome outcome, std::string key, std::string reason,
                std::vector<std::string> messages, std::vector<std::string> written = {}) {
    RunVerdict verdict;
    verdict.outcome = outcome;
    verdict.key = std::move(key);
    verdict.reason = std::move(reason);
    verdict.messages = std::move(messages);
    verdict.written = std::move(written);
    return verdict;
}

} // namespace

RunVerdict PredictUpdateRun(bool destinationsKnown) {
    using Outcome = RunVerdict::Outcome;
    // Read before selection; when nonzero, entries whose destination PassedOverByOverwriteOnly
    // accepts are skipped, counting neither as written nor as a stop.
    const int overwriteOnly = ReadOverwriteOnly();
    SelectUpdateEntries();
    SelectCopyEntries();
    if (UpdateList.Count == 0 && CopyList.Count == 0) {
        // With both lists empty the run shows NothingSelectedMessage and ends; no entry exists to
        // name, so the key is the UPDATE section.
        return Stop(Outcome::StopsBeforeWriting, UpdateIniUpdateSection,
                    "no UpdateFile or CopyFile entry applies to install variant " +
                        std::to_string(InstallRecord.InstMode),
                    {NothingSelectedMessage});
    }
    RefusedEntryRecord refused;
    // A false result means some entry is refused and refused holds its list, slot, key number and
    // reason; this check precedes any writing, hence StopsBeforeWriting.
    if (!FindRefusedEntry(&refused)) {
        const bool update = refused.List == UpdateFileList;
        const char* path = update ? UpdateList.Path[refused.Slot] : CopyList.Path[refused.Slot];
        // A refused update entry shows WriteFailedMessage alone, while a refused copy entry shows
        // CopyFailedMessage composed with its path.
        return Stop(Outcome::StopsBeforeWriting, ListKeyName(refused.List, refused.KeyNumber),
                    Quoted(path) + " " + EntryRefusalText(refused.Reason),
                    {update ? std::string(WriteFailedMessage) : Composed(CopyFailedMessage, path)});
    }

    std::vector<std::string> written;
    // Walks the update entries in slot order, so every key pushed before a stop is one the run has
    // already written.
    for (int32_t slot = 0; slot < UpdateList.Count; ++slot) {
        const std::string key = ListKeyName(UpdateFileList, UpdateList.KeyNumber[slot]);
        const char* path = UpdateList.Path[slot];
        PathBuffer destination;
        InstallDestination(path, destination);
        // Without known destinations, each destination is judged as an existing normal file, and
        // the missing-folder check below is skipped.
        const DWORD attributes =
            destinationsKnown ? GetFileAttributesA(destination) : FILE_ATTRIBUTE_NORMAL;
        if (overwriteOnly && PassedOverByOverwriteOnly(attributes)) {
            continue;
        }
        // NamePosition is the offset of the file name in the path, and the member is looked up by
        // that name alone: "data\a.bin" with NamePosition 5 gives "a.bin".
        const char* name = path + UpdateList.NamePosition[slot];
        ULONGLONG offset = 0;
        // A null PackageDirectory means members are not looked up, so a missing member cannot stop
        // the prediction.
        if (PackageDirectory != nullptr &&
            FindPackageMember(PackageDirectory, name, &offset) == nullptr) {
            return Stop(Outcome::StopsAfterWriting, key,
                        "member " + Utf8(name) + " is not in the package",
                        {MemberMissingMessage, WriteFailedMessage}, written);
        }
        if (ActionAtDestination(attributes) == DestinationFolderInTheWay) {
            return Stop(Outcome::StopsAfterWriting, key,
                        "a folder stands at install folder\\" + Utf8(path) +
                            ", where the member would be written",
                        {WriteFailedMessage}, written);
        }
        // Nothing creates the folders of an entry's path: a file cannot be
        // written into one that is not there.
        if (destinationsKnown && UpdateList.NamePosition[slot] > 0) {
            // NamePosition - 1 drops the backslash before the name: "data\a.bin" with NamePosition
            // 5 gives the folder "data".
            const std::string folder(path, static_cast<size_t>(UpdateList.NamePosition[slot] - 1));
            PathBuffer folderPath;
            InstallDestination(folder.c_str(), folderPath);
            const DWORD folderAttributes = GetFileAttributesA(folderPath);
            // A folder that is missing and a path that is a file both count as not there.
            if (folderAttributes == INVALID_FILE_ATTRIBUTES ||
                (folderAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                return Stop(Outcome::StopsAfterWriting, key,
                            "the folder install folder\\" + Utf8(folder.c_str()) +
                                " is not there, and nothing creates it",
                            {WriteFailedMessage}, written);
            }
        }
        // A key is recorded only after every check passes, so the entry that stops the run is
        // never in written.
        written.push_back(key);
    }

    // Reaching here means the run goes through, so outcome keeps its default GoesThrough.
    RunVerdict verdict;
    verdict.written = std::move(written);
    // Lists each nonzero disc number once, in order of first need, and leaves disc 0 out: discs 2,
    // 0, 1, 2 give [2, 1].
    for (int32_t slot = 0; slot < CopyList.Count; ++slot) {
        const int disc = CopyList.DiscNumber[slot];
        if (disc != 0 &&
            std::find(verdict.discs.begin(), verdict.discs.end(), disc) == verdict.discs.end()) {
            verdict.discs.push_back(disc);
        }
    }
    return verdict;
}

std::string VerdictLine(const RunVerdict& verdict) {
    std::string line;
    if (verdict.outcome == RunVerdict::Outcome::GoesThrough) {
        line = "the update goes through";
        // Discs [2, 1] give "the update goes through, asking for disc 2 and disc 1 when it is in
        // no CD-ROM drive".
        for (size_t i = 0; i < verdict.discs.size(); ++i) {
            line += i == 0 ? ", asking for disc " : " and disc ";
            line += std::to_string(verdict.discs[i]);
        }
        if (!verdict.discs.empty()) {
            line += " when it is in no CD-ROM drive";
        }
        return line;
    }
    line = "the updater stops at " + verdict.key;
    // A StopsAfterWriting verdict with nothing written yet also reads as before writing anything.
    if (verdict.outcome == RunVerdict::Outcome::StopsBeforeWriting || verdict.written.empty()) {
        line += " before writing anything";
    } else {
        line += " after writing ";
        for (size_t i = 0; i < verdict.written.size(); ++i) {
            // Joins the keys as "A", "A and B", "A, B and C": the last key is joined with " and "
            // and the earlier ones with ", ".
            line += (i == 0 ? "" : i + 1 == verdict.written.size() ? " and " : ", ");
            line += verdict.written[i];
        }
    }
    line += ": " + verdict.reason;
    // Singular only when there is exactly one message; each message is quoted after conversion to
    // UTF-8.
    line += verdict.messages.size() == 1 ? " (message " : " (messages ";
    for (size_t i = 0; i < verdict.messages.size(); ++i) {
        line += (i == 0 ? "" : ", ") + Quoted(verdict.messages[i].c_str());
    }
    return line + ")";
}
