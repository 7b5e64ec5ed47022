// fa2 lint: the update read into its model with the program's own code,
// then every check over the model, in report order.
#include "tools/fa2/lint/lint.h"

#include "tools/fa2/diagnostics.h"
#include "tools/fa2/lint/checks.h"
#include "tools/fa2/lint/model.h"
#include "tools/fa2/package/package_file.h"
#include "tools/fa2/program/program_boxes.h"
#include "tools/fa2/program/program_files.h"

#include "archive/package.h"
#include "common/messages.h"
#include "platform/cp932.h"

#include <algorithm>
#include <iterator>

namespace {

// Frees the opened directory and the extracted UPDATE.INI at the end of a
// check, whatever way it ends.
struct PackageRelease {
    PackageRelease() = default;
    PackageRelease(const PackageRelease&) = delete;
    PackageRelease& operator=(const PackageRelease&) = delete;
    // Releases the package first, then empties PackageImage, so a later lint in the same process
    // starts with no package or extracted UPDATE.INI left over from this one.
    ~PackageRelease() {
        ReleasePackage();
        PackageImage = {};
    }
};

// Program messages and member names are code page 932, while findings are UTF-8: the text is
// converted (lossily) and put in double quotes.
std::string Quoted(const char* cp932Text) {
    std::string quoted = "\"";
    quoted += cp932::ToUtf8Lossy(cp932Text);
    quoted += '"';
    return quoted;
}

// Copies the bytes unchanged into a string, with no decoding, so the encoding check sees exactly
// the bytes the profile reader will read.
std::string Text(const std::vector<uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// UPDATE.INI is at UpdateIniPath and PackageDirectory is the package or null.
std::vector<LintFinding> Lint(LintInputs inputs, const LintOptions& options,
                              const ScratchDrive& scratch) {
    // Reads UPDATE.INI back from the scratch drive, where extraction or PlaceUpdateIni left it,
    // rather than trusting the caller's bytes.
    inputs.iniBytes = Text(scratch.Read(UpdateIniName));
    if (!options.setupIni.empty()) {
        PlaceSetupIni(scratch, options.setupIni);
        // A non-empty setupLabel is what makes ReadUpdateModel check SETUP.INI at all.
        inputs.setupLabel = options.setupIni;
        inputs.setupBytes = Text(scratch.Read(SetupIniName));
    }
    inputs.mode = options.mode;
    const UpdateModel model = ReadUpdateModel(std::move(inputs));
    std::vector<LintFinding> findings;
    // Appends each check's findings in check order; the stable sort below keeps that order among
    // findings of the same place.
    const auto run = [&](LintCheck check) {
        std::vector<LintFinding> found = check(model);
        findings.insert(findings.end(), found.begin(), found.end());
    };
    std::for_each(std::begin(FileChecks), std::end(FileChecks), run);
    // When the encoding hides the keys, the model holds only the encoding, the refused files and
    // SETUP.INI, so only the file checks can run.
    if (!HidesKeys(model.iniEncoding.encoding)) {
        std::for_each(std::begin(UpdateIniChecks), std::end(UpdateIniChecks), run);
    }
    SortFindings(findings);
    return findings;
}

} // namespace

namespace {

std::vector<LintFinding> LintOpened(const std::string& label, const std::vector<uint8_t>& package,
                                    const LintOptions& options, LintInputs inputs) {
    StartProgramRun();
    const ScratchDrive scratch;
    // Declared after scratch, so it is destroyed first: the package is released while the scratch
    // drive still exists.
    const PackageRelease release;
    PackageOpenResult opened;
    // An unopenable package yields no model, so it is thrown as a tool error rather than returned
    // as a finding.
    if (!OpenProgramPackage(package, &opened)) {
        throw ToolError(label, OpenFailureText(opened) + ": the updater stops at start-up with " +
                                   Quoted(PackageUnreadableMessage));
    }
    if (!ExtractUpdateIni(scratch)) {
        std::string problem = "the updater cannot extract it and stops at start-up with ";
        // Uses the first message box the program showed, or an empty quoted text when it showed
        // none.
        problem +=
            Quoted(ShownProgramBoxes().empty() ? "" : ShownProgramBoxes().front().text.c_str());
        // When UPDATE.INI is not a member at all, this message replaces the extraction one.
        if (!ProgramMemberIndex(UpdateIniName)) {
            problem = "not in the package: the updater stops at start-up with " +
                      Quoted(UpdateIniMissingMessage);
        }
        return {{label, "member " + Quoted(UpdateIniName), problem, true}};
    }
    inputs.iniLabel = label + "(UPDATE.INI)";
    inputs.packageLabel = label;
    return Lint(std::move(inputs), options, scratch);
}

} // namespace

std::vector<LintFinding> LintPackage(const std::string& label, const std::vector<uint8_t>& package,
                                     const LintOptions& options,
                                     std::vector<RefusedFile> refusedFiles) {
    LintInputs inputs;
    inputs.refusedFiles = std::move(refusedFiles);
    // packageBytes stays empty, so the update's size is judged by the length of the package given.
    return LintOpened(label, package, options, std::move(inputs));
}

std::vector<LintFinding> LintOutline(const std::string& label, const PackageOutline& outline,
                                     const LintOptions& options,
                                     std::vector<RefusedFile> refusedFiles) {
    LintInputs inputs;
    inputs.refusedFiles = std::move(refusedFiles);
    inputs.packageBytes = outline.packageBytes;
    // For a folder, upTo marks packageBytes as the most its package can take rather than an exact
    // length.
    inputs.packageBytesUpTo = outline.upTo;
    return LintOpened(label, outline.package, options, std::move(inputs));
}

std::vector<LintFinding> LintUpdateIni(const std::string& path, const LintOptions& options) {
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    StartProgramRun();
    const ScratchDrive scratch;
    const PackageRelease release;
    // No package is opened here, so the model finds no members and no member sizes.
    PlaceUpdateIni(scratch, bytes);
    LintInputs inputs;
    inputs.iniLabel = path;
    // The file's path names both UPDATE.INI and the package in findings.
    inputs.packageLabel = path;
    return Lint(std::move(inputs), options, scratch);
}
