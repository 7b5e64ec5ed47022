// fa2 lint in process on fuzzed input: bytes that begin with the package
// magic are linted as a package (its UPDATE.INI against its members), from
// its bytes and from its outline read from a file, with the same outcome; any
// others as an UPDATE.INI file; for every variant, or for install variant 1
// against a fixed SETUP.INI. Lint may refuse a package with a ToolError; any
// other exception, and a finding without its parts, is a finding here.
#include "tests/fuzz/fuzz_support.h"
#include "tools/fa2/diagnostics.h"
#include "tools/fa2/lint/lint.h"
#include "tools/fa2/package/package_file.h"
#include "tools/fa2/package/package_outline.h"
#include "tools/fa2/pe/pe_image.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// An installed game with one install method and one disc probe.
constexpr char SetupIni[] = "[SETUP]\r\n"
                            "CompanyName=Maker\r\nGameTitle=Game\r\nGameDir=GAME\r\n"
                            "GameExe=GAME.EXE\r\nUninstExe=UNINST.EXE\r\nSetupBmp=A.BMP\r\n"
                            "InstallSelects=1\r\nInstallTitle0=Full\r\nInstallFiles0=1:DATA\r\n"
                            "Shortcuts=0\r\nDiskCheckFile1=DISC1.TXT\r\n";

std::string IniFile;
std::string SetupFile;
std::string PackagePath;

void Check(const std::vector<LintFinding>& findings) {
    for (const LintFinding& finding : findings) {
        fuzz::Require(!finding.file.empty() && !finding.key.empty() && !finding.problem.empty(),
                      "every finding names its file, its key and its problem");
    }
}

bool IsPackage(const std::vector<uint8_t>& bytes) {
    return LooksLikePackageOrImage(bytes) && !pe::LooksLikeImage(bytes);
}

// The findings as text, or the refusal: what fa2 lint prints of them.
std::string Outcome(const std::function<std::vector<LintFinding>()>& lint) {
    try {
        const std::vector<LintFinding> findings = lint();
        Check(findings);
        std::string text;
        for (const LintFinding& finding : findings) {
            text += finding.file + '|' + finding.key + '|' + finding.problem +
                    (finding.error ? "|error\n" : "|warning\n");
        }
        return text;
    } catch (const ToolError& error) {
        fuzz::Require(error.file() == "fuzz.fa2", "a refused package is named");
        return std::string("refused: ") + error.what();
    }
}

// A package is linted from its outline as from its whole bytes.
void Lint(const std::vector<uint8_t>& bytes, const LintOptions& options) {
    if (IsPackage(bytes)) {
        const std::string whole = Outcome([&] { return LintPackage("fuzz.fa2", bytes, options); });
        const std::string outlined = Outcome([&] {
            PackageFile file = ReadPackageFile(PackagePath);
            file.path = "fuzz.fa2";
            return LintOutline("fuzz.fa2", ReadPackageOutline(file), options);
        });
        fuzz::Require(whole == outlined, "a package's outline is linted as the package is");
        return;
    }
    Check(LintUpdateIni(IniFile, options));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::SilenceStreams();
    IniFile = (fuzz::ScratchFolder() / "UPDATE.INI").string();
    SetupFile = (fuzz::ScratchFolder() / "SETUP.INI").string();
    PackagePath = (fuzz::ScratchFolder() / "fuzz.fa2").string();
    fuzz::WriteFile(SetupFile, reinterpret_cast<const uint8_t*>(SetupIni), sizeof SetupIni - 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    fuzz::WriteFile(IsPackage(bytes) ? PackagePath : IniFile, data, size);
    // One lint per input (each reads every key some hundred times): inputs
    // of odd size for install variant 1 against the SETUP.INI, the others
    // for every variant.
    LintOptions options;
    if (size % 2 == 1) {
        options.setupIni = SetupFile;
        options.mode = 1;
    }
    Lint(bytes, options);
    return 0;
}
