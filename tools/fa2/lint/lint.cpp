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

namespace {

// Frees the opened directory and the extracted UPDATE.INI at the end of a
// check, whatever way it ends.
struct PackageRelease {
    PackageRelease() = default;
    PackageRelease(const PackageRelease&) = delete;
    PackageRelease& operator=(const PackageRelease&) = delete;
    ~PackageRelease() {
        ReleasePackage();
        PackageImage = {};
    }
};

std::string Quoted(const char* cp932Text) {
    std::string quoted = "\"";
    quoted += cp932::ToUtf8Lossy(cp932Text);
    quoted += '"';
    return quoted;
}

// UPDATE.INI is at UpdateIniPath and PackageDirectory is the package or null.
std::vector<LintFinding> Lint(const std::string& iniLabel, const std::string& packageLabel,
                              const LintOptions& options, const ScratchDrive& scratch) {
    if (!options.setupIni.empty()) {
        PlaceSetupIni(scratch, options.setupIni);
    }
    const UpdateModel model =
        ReadUpdateModel(iniLabel, packageLabel, options.setupIni, options.mode);
    std::vector<LintFinding> findings;
    for (LintCheck check : LintChecks) {
        std::vector<LintFinding> found = check(model);
        findings.insert(findings.end(), found.begin(), found.end());
    }
    SortFindings(findings);
    return findings;
}

} // namespace

std::vector<LintFinding> LintPackage(const std::string& label, const std::vector<uint8_t>& package,
                                     const LintOptions& options) {
    StartProgramRun();
    const ScratchDrive scratch;
    const PackageRelease release;
    PackageOpenResult opened;
    if (!OpenProgramPackage(package, &opened)) {
        throw ToolError(label, OpenFailureText(opened) + ": the updater stops at start-up with " +
                                   Quoted(PackageUnreadableMessage));
    }
    if (!ExtractUpdateIni(scratch)) {
        std::string problem = "the updater cannot extract it and stops at start-up with ";
        problem +=
            Quoted(ShownProgramBoxes().empty() ? "" : ShownProgramBoxes().front().text.c_str());
        if (!ProgramMemberIndex(UpdateIniName)) {
            problem = "not in the package: the updater stops at start-up with " +
                      Quoted(UpdateIniMissingMessage);
        }
        return {{label, std::string("member ") + UpdateIniName, problem, true}};
    }
    return Lint(label + "(UPDATE.INI)", label, options, scratch);
}

std::vector<LintFinding> LintUpdateIni(const std::string& path, const LintOptions& options) {
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    StartProgramRun();
    const ScratchDrive scratch;
    const PackageRelease release;
    PlaceUpdateIni(scratch, bytes);
    return Lint(path, path, options, scratch);
}
