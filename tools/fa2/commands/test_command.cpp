// fa2 test: decodes everything and checks the package's layout.
#include "tools/fa2/commands/commands.h"
#include "tools/fa2/diagnostics.h"
#include "tools/fa2/host/input_file.h"
#include "tools/fa2/json.h"
#include "tools/fa2/package/member_data.h"
#include "tools/fa2/package/member_name.h"
#include "tools/fa2/package/package_file.h"
#include "tools/fa2/pe/update_image.h"
#include "tools/fa2/shown_text.h"

#include "archive/crc32.h"
#include "archive/decompress.h"
#include "archive/format.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>

namespace {

// The problems found in one package and the facts of its image: printed as
// they come, or kept for --json's document.
class Findings {
  public:
    // path_ is kept by reference, so the string given must outlive the Findings; RunTest gives
    // options.path.
    Findings(const std::string& path, bool json) : path_(path), json_(json) {}

    void Package(const std::string& message) { Member("", message); }
    // Problems are recorded in both modes, so Count covers text output too; in JSON mode nothing
    // prints as it comes and the document is printed later. An empty label means a problem of the
    // whole package, shown as member null.
    void Member(const std::string& label, const std::string& message) {
        if (!json_) {
            label.empty() ? PrintProblem(path_, message)
                          : PrintMemberProblem(path_, label, message);
        }
        problems_.push_back(JsonObject()
                                .Add("member", label.empty() ? "null" : JsonString(label))
                                .Add("text", JsonString(message))
                                .Text());
    }
    // What the image gives the program or Windows: "PATH: image: TEXT".
    void Fact(const std::string& text) {
        // Facts print as they come in text mode but never count as problems.
        if (!json_) {
            std::cout << ShownName(path_) << ": image: " << text << '\n';
        }
        facts_.push_back(JsonString(text));
    }
    size_t Count() const { return problems_.size(); }
    bool Json() const { return json_; }
    // Returned by value so callers can add their own fields, as TestFile adds its member counts.
    JsonObject Document() const {
        JsonObject document;
        document.Add("file", JsonString(path_))
            .Add("ok", JsonBool(problems_.empty()))
            .Add("problems", JsonArray(problems_))
            .Add("image", JsonArray(facts_));
        return document;
    }

  private:
    const std::string& path_;
    bool json_;
    std::vector<std::string> problems_; // JSON objects
    std::vector<std::string> facts_;    // JSON strings
};

std::string Hex(unsigned value) {
    return HexNumber(value, 2);
}

void CheckEntryFields(const PackageEntry& entry, const std::string& label, Findings& findings) {
    // memchr looks for the terminating NUL within the name field: none, one at the very start, or
    // a nonzero byte after it are the three faults. A field holding A, NUL, B is reported as not
    // zero-filled.
    const char* end = static_cast<const char*>(std::memchr(entry.Name, 0, PackageNameSize));
    if (end == nullptr) {
        findings.Member(label, "the name has no NUL within its 15 bytes");
    } else if (end == entry.Name) {
        findings.Member(label, "the name is empty");
    } else if (std::any_of(end, entry.Name + PackageNameSize, [](char c) { return c != 0; })) {
        findings.Member(label, "the name field is not zero-filled after its NUL");
    }
    // The flags must be exactly one of the two values; a combination or any other bit is a fault.
    if (entry.EntryFlags != MemberStored && entry.EntryFlags != MemberCompressed) {
        findings.Member(label, "entry flags " + Hex(entry.EntryFlags) + " are neither " +
                                   Hex(MemberStored) + " (stored) nor " + Hex(MemberCompressed) +
                                   " (compressed)");
    }
}

void CheckMemberData(const PackageFile& file, const PackageMember& member, const std::string& label,
                     Findings& findings) {
    // ReadMember decodes the member into a sink that drops it and reports the compressed block's
    // length; a decoding problem is reported alone and the layout checks below are skipped for
    // that member.
    DWORD blockLength = 0;
    if (const std::string problem = ReadMember(
            file, member, [](std::span<const uint8_t>) {}, &blockLength);
        !problem.empty()) {
        findings.Member(label, problem);
        return;
    }
    const PackageEntry& entry = member.entry;
    // The stored bytes must end at or before the directory offset.
    if (member.offset + entry.StoredSize > file.header.DirectoryOffset) {
        findings.Member(label, "its stored bytes (" + std::to_string(entry.StoredSize) +
                                   " at offset " + std::to_string(member.offset) +
                                   ") run into the directory at offset " +
                                   std::to_string(file.header.DirectoryOffset));
    }
    if ((entry.EntryFlags & MemberCompressed) != 0) {
        // For a compressed member, the stored size may not exceed the decoded block's length.
        if (blockLength < entry.StoredSize) {
            findings.Member(label, "its stored size " + std::to_string(entry.StoredSize) +
                                       " is more than the " + ByteCount(blockLength) +
                                       " of its compressed block");
        }
    }
    // The fill runs from the end of the stored bytes to the aligned size, cut at the directory.
    // With the 16-byte alignment the help text gives, 37 stored bytes at offset 0 make fill bytes
    // 37 to 47. Unread bytes stay zero in the buffer, so a fill cut short by the directory counts
    // as zero.
    const uint64_t fillStart = member.offset + entry.StoredSize;
    const uint64_t fillEnd = std::min<uint64_t>(member.offset + AlignedMemberSize(entry.StoredSize),
                                                file.header.DirectoryOffset);
    uint8_t fill[MemberAlignment] = {};
    if (fillEnd > fillStart) {
        file.Read(fillStart, fill, fillEnd - fillStart);
    }
    if (std::any_of(std::begin(fill), std::end(fill), [](uint8_t byte) { return byte != 0; })) {
        findings.Member(label, "the fill after its stored bytes is not zero");
    }
}

std::string Hex32(uint32_t value) {
    return HexNumber(value, 8);
}

// Resources larger than this are not copied when the image's tree is read:
// the package is read where it lies.
constexpr uint32_t LargestCopiedResource = 1 << 20;

// What test says of the image around a package, in order: each fact that the
// program or Windows needs, or the problem in its place, the integrity
// record judged against the package's CRC-32. fileCheckSum gives the file's
// PE checksum, asked only when the headers carry one.
std::vector<ImageFact> ImageFacts(const pe::Image& image, const pe::ResourceTree& tree,
                                  const PackageFile& file, DWORD packageCrc,
                                  const ImageIntegrity& integrity,
                                  const std::function<uint32_t()>& fileCheckSum) {
    // CheckProgramImage's facts come first and the others follow in a fixed order. The package
    // resource must exist in exactly one language, so none and several are both problems.
    std::vector<ImageFact> facts = CheckProgramImage(image, tree);
    const auto say = [&facts](std::string text) { facts.push_back({false, std::move(text)}); };
    const auto problem = [&facts](std::string text) { facts.push_back({true, std::move(text)}); };
    const pe::ResourceName* packages = pe::FindResourceName(tree, UpdateType, PackageName);
    if (packages != nullptr && packages->languages.size() == 1) {
        say("one package resource \"UPDATE\" 102 (language 1041, " + ByteCount(file.length) + ")");
    } else {
        problem("\"UPDATE\" 102 is present in " +
                std::to_string(packages != nullptr ? packages->languages.size() : 0) +
                " languages; the program may find another than 1041");
    }
    // An absent record is said, not counted as a problem; a wrong-sized or mismatching one is a
    // problem worded by IntegrityRefusal.
    switch (integrity.check) {
    case IntegrityAbsent:
        say(std::string(pe::FindResourceData(tree, UpdateType, IntegrityName,
                                             pe::JapaneseLanguage) != nullptr
                            ? "an empty integrity record"
                            : "no integrity record") +
            " (\"UPDATE\" 103): the program runs the package unchecked");
        break;
    case IntegrityWrongSize:
    case IntegrityMismatch:
        problem(IntegrityRefusal(integrity, packageCrc));
        break;
    case IntegrityMatches:
        say("integrity record matches (CRC-32 " + Hex32(packageCrc) + ")");
        break;
    }
    if (image.checkSum == 0) {
        say("no PE checksum");
    } else if (const uint32_t computed = fileCheckSum(); computed != image.checkSum) {
        problem("the PE checksum is " + Hex32(image.checkSum) + ", the file's is " +
                Hex32(computed));
    } else {
        say("PE checksum matches (" + Hex32(image.checkSum) + ")");
    }
    if (image.Signed()) {
        say("an Authenticode signature is attached (" +
            ByteCount(image.Directory(pe::CertificateDirectory).size) +
            " of certificate table; not verified here)");
    } else {
        say("not signed");
    }
    return facts;
}

// Each fact printed as "PATH: image: ...", each problem as a problem.
void Report(const std::vector<ImageFact>& facts, Findings& findings) {
    for (const ImageFact& fact : facts) {
        fact.problem ? findings.Package(fact.text) : findings.Fact(fact.text);
    }
}

// The image around a package, read whole.
void CheckImage(const PackageFile& file, Findings& findings) {
    // The image is already in memory, so its checksum is computed from file.image rather than from
    // the file on disc.
    const pe::Image image = pe::ReadImage(file.image);
    const pe::ResourceTree tree = pe::ReadResourceTree(image, LargestCopiedResource);
    const DWORD packageCrc = file.Crc32();
    Report(ImageFacts(image, tree, file, packageCrc, IntegrityOfImage(tree, packageCrc),
                      [&] { return pe::ComputeCheckSum(file.image, image.CheckSumOffset()); }),
           findings);
}

// A sound image tested where it lies: its headers and resource tree read
// from the front of the file (in growing pieces until they hold the tree),
// its package read in place. None when anything is amiss (a length other
// than its headers give, a symbol table, a tree that does not read, a
// problem among its facts): the image is then read whole to say what.
std::optional<PackageFile> TestSoundImageInPlace(const std::string& path, Findings& findings) {
    // The input is held by a shared pointer, the form PackageFileAt takes.
    const auto input = std::make_shared<InputFile>(path);
    std::optional<PackageFile> tested;
    ReadImageFromFront(*input, [&](const pe::Image& image) {
        // A symbol table, or a length other than the headers give, leaves tested empty and falls
        // back to the whole-file path, which says what is wrong.
        if (image.pointerToSymbolTable != 0 || pe::ImageEnd(image) != input->Size()) {
            return;
        }
        const pe::ResourceTree tree = pe::ReadResourceTree(image, LargestCopiedResource);
        const std::optional<ImagePackagePlace> place = FindImagePackage(image);
        if (!place) {
            return;
        }
        PackageFile file = PackageFileAt(path, input, place->package.offset, place->package.size);
        const DWORD packageCrc = file.Crc32();
        const std::vector<ImageFact> facts =
            ImageFacts(image, tree, file, packageCrc, IntegrityInPlace(file, *place, packageCrc),
                       [&] { return FileCheckSum(*input, image.CheckSumOffset()); });
        // Facts are reported only when none is a problem; otherwise nothing is reported here and
        // the whole-file path reports them, so no fact appears twice.
        if (std::none_of(facts.begin(), facts.end(),
                         [](const ImageFact& fact) { return fact.problem; })) {
            Report(facts, findings);
            tested = std::move(file);
        }
    });
    return tested;
}

// The file as an image or a package; a truncated image, which cannot be
// taken apart, ends the test.
PackageFile TakeFile(const std::string& path, Findings& findings) {
    // The first two bytes decide: anything that does not look like an image is taken as a bare
    // package.
    if (!pe::LooksLikeImage(ReadFileStart(path, 2))) {
        return ReadPackageFile(path); // read where it lies
    }
    if (std::optional<PackageFile> file = TestSoundImageInPlace(path, findings)) {
        return std::move(*file);
    }
    std::vector<uint8_t> bytes = ReadWholeFile(path);
    std::string length;
    // A length problem is reported before taking the file apart; when it starts with "truncated"
    // the failure that follows is not reported, since the truncation already accounts for it.
    if (pe::LooksLikeImage(bytes)) {
        length = ImageLengthProblem(bytes);
        if (!length.empty()) {
            findings.Package(length);
        }
    }
    try {
        PackageFile file = TakePackageFile(path, std::move(bytes));
        if (!file.image.empty()) {
            CheckImage(file, findings);
        }
        return file;
    } catch (const pe::ImageProblem& problem) {
        if (length.rfind("truncated", 0) != 0) {
            findings.Package(problem.what());
        }
    } catch (const ToolError& error) {
        if (length.rfind("truncated", 0) != 0) {
            findings.Package(error.what());
        }
    }
    // Reached only after a take-apart failure, which ends the test with exit code 1.
    throw CLI::RuntimeError(1);
}

void TestFile(const std::string& path, Findings& findings) {
    const PackageFile file = TakeFile(path, findings);
    // If the directory does not open, any length problem is reported before the open failure, and
    // the test ends.
    const OpenedDirectory opened = TryOpenDirectory(file);
    if (opened.directory == nullptr) {
        if (const std::string length = PackageLengthProblem(opened.result); !length.empty()) {
            findings.Package(length);
        }
        findings.Package(OpenFailureText(opened.result));
        throw CLI::RuntimeError(1);
    }
    const PackageHeader& header = opened.result.Header;
    if (const std::string problem = StricterHeaderProblem(header); !problem.empty()) {
        findings.Package(problem);
    }
    // Only DirectoryCompressed is a known header flag; any other bit is reported.
    if ((header.Flags & ~DirectoryCompressed) != 0) {
        findings.Package("unknown header flags are set (" + Hex(header.Flags) + ")");
    }
    if (const std::string length = PackageLengthProblem(opened.result); !length.empty()) {
        findings.Package(length);
    }

    // Members are laid out from the directory's entries; each is checked field by field and by
    // decoding, and the compressed ones are counted.
    const std::vector<PackageMember> members = LayOutMembers(opened.Entries());
    size_t compressed = 0;
    for (size_t i = 0; i < members.size(); ++i) {
        const std::string label = MemberLabel(members[i].entry, i);
        CheckEntryFields(members[i].entry, label, findings);
        CheckMemberData(file, members[i], label, findings);
        compressed += (members[i].entry.EntryFlags & MemberCompressed) != 0 ? 1 : 0;
    }
    const uint64_t dataEnd = DataAreaEnd(members);
    // The directory must start exactly where the members' data ends, with no gap or overlap.
    if (dataEnd != header.DirectoryOffset) {
        findings.Package("the directory at offset " + std::to_string(header.DirectoryOffset) +
                         " does not directly follow the members' data, which ends at " +
                         std::to_string(dataEnd));
    }
    // Any problem, including those from the image, ends with exit code 1 before the summary; facts
    // do not count.
    if (findings.Count() != 0) {
        throw CLI::RuntimeError(1);
    }
    const bool directoryCompressed = (header.Flags & DirectoryCompressed) != 0;
    if (findings.Json()) {
        PrintJson(findings.Document()
                      .Add("members", JsonNumber(members.size()))
                      .Add("compressed", JsonNumber(compressed))
                      .Add("stored", JsonNumber(members.size() - compressed))
                      .Add("directoryCompressed", JsonBool(directoryCompressed)));
        return;
    }
    std::cout << ShownName(file.path) << ": OK, " << members.size() << " members (" << compressed
              << " compressed, " << members.size() - compressed << " stored), directory "
              << (directoryCompressed ? "compressed" : "plain") << '\n';
}

struct TestOptions {
    std::string path;
    bool json = false;
};

// The test ends through exceptions: on CLI::RuntimeError the problems gathered so far are printed
// as JSON when asked and the exit is kept; a ToolError passes through in text mode, and in JSON
// mode becomes one more problem in the document with exit code 1.
void RunTest(const TestOptions& options) {
    Findings findings(options.path, options.json);
    try {
        TestFile(options.path, findings);
    } catch (const CLI::RuntimeError&) {
        // The problems found, as a document of their own.
        if (options.json) {
            PrintJson(findings.Document());
        }
        throw;
    } catch (const ToolError& error) {
        if (!options.json) {
            throw;
        }
        findings.Package(error.what());
        PrintJson(findings.Document());
        throw CLI::RuntimeError(1);
    }
}

} // namespace

void AddTestCommand(CLI::App& app) {
    // Shared so the callback can still reach the parsed options after this function returns.
    auto options = std::make_shared<TestOptions>();
    CLI::App* command = app.add_subcommand("test", "Check that a package is sound.");
    command->footer(
        "Decodes every member and checks the package's layout: header, directory, names, "
        "sizes, 16-byte alignment with zero fill, and no bytes after a block's end marker "
        "(after the compressed directory, or within a compressed member's stored size). "
        "Prints each problem and exits with 1 when the package is damaged, 0 when sound. "
        "Given an UPDATE.EXE, it also checks the image: PE32 (PE32+ is the 64-bit test build), "
        "the GUI subsystem, one package resource \"UPDATE\" 102 in language 1041, dialog 101 "
        "and the manifest, the integrity record \"UPDATE\" 103 and the PE checksum where "
        "present, and says whether an Authenticode signature is attached. A file that is "
        "truncated or extended is named so with the number of bytes: a package against where "
        "its directory says it ends, an image against the end of its sections, symbol table and "
        "certificate table, with where its package resource lies and how much of it the file "
        "holds.");
    command->add_option("PACKAGE", options->path, "the package file, or an UPDATE.EXE")->required();
    command->add_flag("--json", options->json, JsonHelp);
    command->callback([options] { RunTest(*options); });
}
