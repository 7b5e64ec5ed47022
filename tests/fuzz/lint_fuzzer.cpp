// fa2 lint in process on fuzzed input: bytes that begin with the package
// magic are linted as a package (its UPDATE.INI against its members), any
// others as an UPDATE.INI file; for every variant, or for install variant 1
// against a fixed SETUP.INI. Lint may refuse a package with a ToolError; any
// other exception, and a finding without its parts, is a finding here.
#include "tests/fuzz/fuzz_support.h"
#include "tools/fa2/diagnostics.h"
#include "tools/fa2/lint/lint.h"
#include "tools/fa2/program/program_files.h"

#include <cstddef>
#include <cstdint>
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

void Check(const std::vector<LintFinding>& findings) {
    for (const LintFinding& finding : findings) {
        fuzz::Require(!finding.file.empty() && !finding.key.empty() && !finding.problem.empty(),
                      "every finding names its file, its key and its problem");
    }
}

void Lint(const std::vector<uint8_t>& bytes, const LintOptions& options) {
    if (IsPackage(bytes)) {
        try {
            Check(LintPackage("fuzz.fa2", bytes, options));
        } catch (const ToolError& error) {
            fuzz::Require(error.file() == "fuzz.fa2", "a refused package is named");
        }
        return;
    }
    Check(LintUpdateIni(IniFile, options));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::SilenceStreams();
    IniFile = (fuzz::ScratchFolder() / "UPDATE.INI").string();
    SetupFile = (fuzz::ScratchFolder() / "SETUP.INI").string();
    fuzz::WriteFile(SetupFile, reinterpret_cast<const uint8_t*>(SetupIni), sizeof SetupIni - 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    if (!IsPackage(bytes)) {
        fuzz::WriteFile(IniFile, data, size);
    }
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
