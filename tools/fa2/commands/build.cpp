// fa2 build: UPDATE.EXE from a stub and a folder or package, with no compiler.
#include "tools/fa2/commands/commands.h"
#include "tools/fa2/commands/signing.h"
#include "tools/fa2/diagnostics.h"
#include "tools/fa2/host/host.h"
#include "tools/fa2/host/output_file.h"
#include "tools/fa2/lint/lint.h"
#include "tools/fa2/package/package_file.h"
#include "tools/fa2/package/package_outline.h"
#include "tools/fa2/package/package_source.h"
#include "tools/fa2/package/reproducible_time.h"
#include "tools/fa2/package/update_size.h"
#include "tools/fa2/pe/update_image.h"
#include "tools/fa2/shown_text.h"

#include "archive/crc32.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <memory>

namespace {

struct BuildOptions {
    std::string output;
    std::string source;
    std::string stub;
    MemberSelection selection;
    bool allowLintErrors = false;
    std::string signCommand;
    Packing packing;
};

constexpr const char* StubName = "UPDATE-STUB.EXE";

#ifdef FA2_BUILD_TREE_STUB
// fa2 runs from the build tree it was built in (not from an installed or
// copied layout), where the win32 preset's stub is the one to take.
bool RunsFromBuildTree() {
    const std::vector<std::filesystem::path> folders = InstalledStubFolders();
    std::error_code error;
    return !folders.empty() &&
           std::filesystem::equivalent(folders.front(), FA2_BUILD_TREE_FOLDER, error);
}
#endif

// Where a stub is looked for when --stub is not given: beside fa2, in
// ../share/fa2/ beside it, and only when fa2 runs from its build tree, the
// stub that tree's win32 preset made.
std::vector<std::filesystem::path> StubCandidates() {
    std::vector<std::filesystem::path> candidates;
    for (const std::filesystem::path& folder : InstalledStubFolders()) {
        candidates.push_back(folder / StubName);
    }
#ifdef FA2_BUILD_TREE_STUB
    if (RunsFromBuildTree()) {
        candidates.emplace_back(FA2_BUILD_TREE_STUB);
    }
#endif
    return candidates;
}

std::string FindStub() {
    std::string looked;
    for (const std::filesystem::path& candidate : StubCandidates()) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) {
            return Utf8FromPath(candidate);
        }
        looked += looked.empty() ? "" : ", ";
        looked += Utf8FromPath(candidate);
    }
    std::string message = "not found (looked for ";
    message += looked;
    message += "); give one with --stub, or build it: cmake --preset win32 && cmake --build "
               "--preset win32";
    throw ToolError(StubName, message);
}

// The stub's bytes, once every check that fa2 test makes of an UPDATE.EXE
// that applies to a stub has passed; else each problem is printed and the
// build ends.
std::vector<uint8_t> ReadStub(const std::string& path) {
    std::vector<uint8_t> stub = ReadWholeFile(path);
    std::vector<std::string> problems;
    try {
        const pe::Image image = pe::ReadImage(stub);
        problems = StubProblems(image, pe::ReadResourceTree(image));
    } catch (const pe::ImageProblem& problem) {
        throw ToolError(path, problem.what());
    }
    if (!problems.empty()) {
        for (const std::string& problem : problems) {
            PrintProblem(path, problem);
        }
        throw ToolError(path, "cannot be the stub (the updater without a package, " +
                                  std::string(StubName) + "); nothing written");
    }
    return stub;
}

// Why the image's headers do not place the package (of packageSize bytes)
// between before and after with an integrity record that matches crc, read
// as start-up reads them; empty when they do.
std::string PackagePlaceProblem(const pe::BytesAround& image, DWORD crc) {
    std::optional<ImagePackagePlace> place;
    try {
        place = FindImagePackage(pe::ReadImageFront(image.before, image.Size()));
    } catch (const pe::ImageProblem& problem) {
        return problem.what();
    }
    if (!place || place->package.offset != image.before.size() ||
        place->package.size != image.outside) {
        return "its package resource is not where the package is written";
    }
    const uint64_t afterAt = image.before.size() + image.outside;
    if (!place->record || place->record->offset < afterAt ||
        place->record->offset - afterAt + place->record->size > image.after.size()) {
        return "its integrity record is missing or misplaced";
    }
    const uint8_t* record = image.after.data() + (place->record->offset - afterAt);
    return IntegrityRefusal({CheckIntegrityCrc(record, place->record->size, crc),
                             {record, record + place->record->size},
                             place->record->size},
                            crc);
}

void RunBuild(const BuildOptions& options) {
    // What could refuse the build at the end is looked at first.
    ResolveOutput(options.output);
    const std::string stubPath = options.stub.empty() ? FindStub() : options.stub;
    const std::vector<uint8_t> stub = ReadStub(stubPath);

    MemberSelection selection = options.selection;
    selection.output = options.output;
    selection.latestTime = ReproducibleTime(selection.mtime);
    const PackageSource source =
        ReadPackageSource(options.source, selection, options.packing, options.output);
    const PackageFile& package = source.package;
    const PackageOutline outline = ReadPackageOutline(package);
    // An update the program cannot hold is refused whatever lint lets through.
    if (const std::string refusal = UpdateSizeRefusal(SizeOfOutline(outline)); !refusal.empty()) {
        throw ToolError(options.output, refusal);
    }
    // The checks of fa2 lint, on the package as it will ship.
    const std::vector<LintFinding> findings = LintOutline(options.source, outline, {});
    for (const LintFinding& finding : findings) {
        PrintFinding(finding);
    }
    if (HasLintError(findings)) {
        if (!options.allowLintErrors) {
            throw ToolError(options.source, "lint found errors (above); nothing written. "
                                            "--allow-lint-errors builds past them");
        }
        for (const LintFinding& finding : findings) {
            if (finding.error) {
                PrintProblem(options.output, "built despite a lint error: " + finding.file + ": " +
                                                 finding.key + ": " + finding.problem);
            }
        }
    }

    const DWORD crc = package.Crc32();
    UpdateImageAround built;
    std::vector<std::string> notes;
    try {
        built = BuildUpdateImage(stub, package.length, crc, selection.latestTime, &notes);
    } catch (const pe::ImageProblem& problem) {
        throw ToolError(stubPath, problem.what());
    }
    for (const std::string& note : notes) {
        PrintProblem(stubPath, note);
    }
    pe::BytesAround& image = built.image;
    pe::SetCheckSum(image, built.checkSumOffset, [&](pe::CheckSumming& summing) {
        package.ForEachPiece([&](std::span<const uint8_t> piece) { summing.Add(piece); });
    });
    // What is written must read back as the same package: its headers place
    // the package where it is written, and its integrity record matches it.
    if (const std::string problem = PackagePlaceProblem(image, crc); !problem.empty()) {
        throw ToolError(options.output,
                        "the built image does not read back as its package: " + problem);
    }
    // The package is read again as it is written; a file that changed
    // meanwhile would not match the checksum and record made of it.
    DWORD writtenCrc = 0;
    const auto writeImage = [&](const BytesTaker& take) {
        take(image.before);
        writtenCrc = 0;
        package.ForEachPiece([&](std::span<const uint8_t> piece) {
            writtenCrc = Crc32Continue(writtenCrc, piece.data(), static_cast<DWORD>(piece.size()));
            take(piece);
        });
        take(image.after);
    };
    OutputFile file(options.output);
    const BytesTaker append = [&file](std::span<const uint8_t> bytes) { file.Append(bytes); };
    if (options.signCommand.empty()) {
        writeImage(append);
    } else {
        SignImage(options.signCommand, writeImage, package, options.output, append);
    }
    if (writtenCrc != crc) {
        throw ToolError(options.source, "changed while fa2 read it (its CRC-32 was " +
                                            HexNumber(crc, 8) + ", then " +
                                            HexNumber(writtenCrc, 8) + "); nothing written");
    }
    file.Commit(nullptr);
    std::cout << ShownName(options.output) << ": " << source.members << " members, package "
              << package.length << " bytes (CRC-32 " << HexNumber(crc, 8) << "), stub "
              << ShownName(stubPath) << (options.signCommand.empty() ? "" : ", signed") << '\n';
}

} // namespace

void AddBuildCommand(CLI::App& app) {
    auto options = std::make_shared<BuildOptions>();
    CLI::App* command =
        app.add_subcommand("build", "Make UPDATE.EXE from a folder or a package and a stub.");
    command->footer(
        std::string("SOURCE is a folder, a package or an UPDATE.EXE. From a folder every regular "
                    "file, in subfolders too, becomes a member named by its base name (as the "
                    "updater names the member an entry's path ends in), UPDATE.INI first, then "
                    "the rest in byte order of their code page 932 names, stamped as fa2 create "
                    "does; a name taken twice, a link to a folder and names that cannot be "
                    "members are refused. ") +
        SelectionHelp() +
        " The stub is checked as fa2 test checks an UPDATE.EXE: PE32 (or PE32+, the 64-bit test "
        "build), the Windows GUI subsystem, dialog 101, the manifest, no package yet and no "
        "signature (signing comes last). Without --stub it is UPDATE-STUB.EXE beside fa2, then "
        "in ../share/fa2 beside it, then (only when fa2 runs from its build tree) the win32 "
        "preset's. The package goes into a copy of the stub as resource \"UPDATE\" 102 "
        "(language 1041), its CRC-32 as \"UPDATE\" 103; every other resource keeps its bytes, "
        "and the same inputs give the same bytes. " +
        OutputHelp);
    command->add_option("OUT", options->output, "the UPDATE.EXE to write")->required();
    command->add_option("SOURCE", options->source, "a folder, a package or an UPDATE.EXE")
        ->required();
    command->add_option("--stub", options->stub, "the updater without a package to start from")
        ->type_name("STUB.EXE");
    AddSelectionOptions(*command, options->selection);
    command->add_flag("--allow-lint-errors", options->allowLintErrors,
                      "build even when lint finds errors, printing each one let through");
    command
        ->add_option("--sign-command", options->signCommand,
                     "sign the finished image with COMMAND, run by the shell with {in} and {out} "
                     "replaced by the unsigned and the signed file ('osslsigncode sign -certs "
                     "c.pem -key k.pem -in {in} -out {out}'); the signed file is checked "
                     "(signature, integrity record, PE checksum) before it is the output")
        ->type_name("COMMAND");
    AddPackingOptions(*command, options->packing);
    command->callback([options] { RunBuild(*options); });
}
