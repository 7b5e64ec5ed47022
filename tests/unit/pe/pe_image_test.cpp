/*
 * Checks the PE reader and the rewriting of the resource section on synthetic PE32 and PE32+ stubs
 * from petest::BuildTestImage. A stub is read with pe::ReadImage and pe::ReadResourceTree, given
 * an "UPDATE" package, and laid out and written again. The tests then check that later sections
 * move by whole pages with their bytes kept, that headers and the checksum follow, and that
 * building is repeatable. Further tests cover laying out around a package held outside the bytes,
 * summing the checksum in pieces, reading only an image's front, refusing stubs that cannot be
 * rewritten, and, when installed, reading the result with pefile and llvm-readobj.
 */
#include "tools/fa2/pe/pe_image.h"
#include "tools/fa2/pe/resource_tree.h"

#include "tests/support/pe_builder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using petest::BuildTestImage;
using petest::TestImageOptions;

// The named resource type the package is written under: name 102 holds the package and name 103 a
// four-byte resource, both in language 1041.
const pe::ResourceId Update = pe::ResourceId::Named("UPDATE");

// A stub carrying the program's own resources, so tests can check that they survive; plus selects
// PE32+ over PE32.
TestImageOptions Stub(bool plus) {
    TestImageOptions options;
    options.pe32Plus = plus;
    options.resources = petest::ProgramResources();
    return options;
}

// Deterministic filler bytes, seed + 31·i modulo 256. The i >> 7 term adds one for each 128 bytes,
// so the sequence does not simply repeat every 256 bytes: at i = 256 the byte is seed + 2, not
// seed.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(seed + i * 31 + (i >> 7));
    }
    return bytes;
}

// The stub with "UPDATE" 102 set to package, written as fa2 build does.
std::vector<uint8_t> WithPackage(const std::vector<uint8_t>& stub,
                                 const std::vector<uint8_t>& package) {
    // The tree is read from the stub each time and both UPDATE entries are set, so the same inputs
    // always give the same tree whatever the stub already held.
    const pe::Image image = pe::ReadImage(stub);
    pe::ResourceTree tree = pe::ReadResourceTree(image);
    pe::SetResource(tree, Update, pe::ResourceId::Number(102), 1041, package);
    pe::SetResource(tree, Update, pe::ResourceId::Number(103), 1041, {1, 2, 3, 4});
    // The new section is laid out at the old resource section's virtual address, so its start does
    // not move and only what follows it shifts.
    return pe::ReplaceResourceSection(
        image, pe::LayOutResourceSection(tree, pe::ResourceSection(image).virtualAddress));
}

// Throws rather than returning a dangling reference, so a missing section fails the test that
// asked for it.
const pe::Section& Named(const pe::Image& image, const std::string& name) {
    for (const pe::Section& section : image.sections) {
        if (section.name == name) {
            return section;
        }
    }
    throw std::runtime_error("no section " + name);
}

// Copies a section's raw bytes from the file, so sections can be compared by content even after
// they have moved.
std::vector<uint8_t> RawOf(const pe::Image& image, const pe::Section& section) {
    return {image.bytes.begin() + section.rawPointer,
            image.bytes.begin() + section.rawPointer + section.rawSize};
}

// Reads the command's standard output until end of file and returns an empty string if the pipe
// cannot be opened. The exit status is discarded, so callers that need it print it themselves.
std::string Shell(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    char buffer[4096];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, got);
    }
    pclose(pipe);
    return output;
}

// The output must be exactly "1\n", so an import error, which goes to /dev/null, reads as pefile
// being absent.
bool HavePefile() {
    return access("/usr/bin/python3", X_OK) == 0 &&
           Shell("/usr/bin/python3 -c 'import pefile; print(1)' 2>/dev/null") == "1\n";
}

// The process id in the name keeps concurrent runs from overwriting each other's files. The stream
// is flushed and closed when out is destroyed on return, before the caller uses the path.
std::filesystem::path Save(const std::vector<uint8_t>& bytes, const std::string& name) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()) + ".exe");
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    return path;
}

class Images : public ::testing::TestWithParam<bool> {};

TEST_P(Images, ReadsTheHeadersAndTheResourceTree) {
    const std::vector<uint8_t> stub = BuildTestImage(Stub(GetParam()));
    const pe::Image image = pe::ReadImage(stub);
    EXPECT_EQ(image.pe32Plus, GetParam());
    EXPECT_EQ(image.subsystem, pe::SubsystemWindowsGui);
    // The stored checksum must equal a fresh sum over the file that leaves out the field at
    // CheckSumOffset.
    EXPECT_EQ(image.checkSum, pe::ComputeCheckSum(stub, image.CheckSumOffset()));
    const pe::ResourceTree tree = pe::ReadResourceTree(image);
    // The dialog exists only under language 1041, so the lookup with 1033 must miss; type 24, name
    // 1 is found under 1033.
    const pe::ResourceData* dialog =
        pe::FindResourceData(tree, pe::ResourceId::Number(5), pe::ResourceId::Number(101), 1041);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->bytes, petest::ProgramResources()[0].bytes);
    EXPECT_EQ(
        pe::FindResourceData(tree, pe::ResourceId::Number(5), pe::ResourceId::Number(101), 1033),
        nullptr);
    EXPECT_NE(
        pe::FindResourceData(tree, pe::ResourceId::Number(24), pe::ResourceId::Number(1), 1033),
        nullptr);
}

// One package of 0x2345 bytes is added, and every property of the rewritten image is checked
// against the stub read before the change.
TEST_P(Images, AddingAPackageMovesTheLaterSectionsAndKeepsEverythingElse) {
    const std::vector<uint8_t> stub = BuildTestImage(Stub(GetParam()));
    const std::vector<uint8_t> package = Pattern(0x2345, 7);
    const std::vector<uint8_t> built = WithPackage(stub, package);
    const pe::Image before = pe::ReadImage(stub);
    const pe::Image after = pe::ReadImage(built);

    const pe::ResourceTree tree = pe::ReadResourceTree(after);
    const pe::ResourceData* found =
        pe::FindResourceData(tree, Update, pe::ResourceId::Number(102), 1041);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->bytes, package);
    // Each resource the program already had must still be found with its own bytes after the
    // rewrite.
    for (const petest::TestResource& resource : petest::ProgramResources()) {
        const pe::ResourceData* kept =
            pe::FindResourceData(tree, pe::ResourceId::Number(resource.typeId),
                                 pe::ResourceId::Number(resource.id), resource.language);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->bytes, resource.bytes);
    }

    // The resource section grew by whole pages; what follows moved by as much.
    const pe::Section& oldResources = Named(before, ".rsrc");
    const pe::Section& newResources = Named(after, ".rsrc");
    EXPECT_GE(newResources.virtualSize, package.size());
    // Rounds up to whole 0x1000 pages: for example 0x1234 becomes 0x2000 and 0x1000 stays 0x1000.
    const auto pages = [](uint32_t size) { return (size + 0xFFF) / 0x1000 * 0x1000; };
    const uint32_t deltaVirtual = pages(newResources.virtualSize) - pages(oldResources.virtualSize);
    EXPECT_EQ(deltaVirtual, 0x2000u); // one page of resources becomes three
    // Raw sizes are multiples of 0x200, checked on the next lines, so the raw growth can differ
    // from the virtual growth.
    const uint32_t deltaRaw = newResources.rawSize - oldResources.rawSize;
    EXPECT_EQ(newResources.virtualAddress, oldResources.virtualAddress);
    EXPECT_EQ(newResources.rawPointer, oldResources.rawPointer);
    EXPECT_EQ(newResources.rawSize % 0x200, 0u);
    // The resource data directory is made to cover exactly the new section's virtual size.
    EXPECT_EQ(after.Directory(pe::ResourceDirectory).size, newResources.virtualSize);
    // Sections after .rsrc keep their bytes but move by the growth, virtually and in the file.
    for (const std::string name : {".reloc", ".debug"}) {
        EXPECT_EQ(Named(after, name).virtualAddress,
                  Named(before, name).virtualAddress + deltaVirtual)
            << name;
        EXPECT_EQ(Named(after, name).rawPointer, Named(before, name).rawPointer + deltaRaw) << name;
        EXPECT_EQ(RawOf(after, Named(after, name)), RawOf(before, Named(before, name))) << name;
    }
    // Sections before .rsrc are neither moved nor changed.
    for (const std::string name : {".text", ".data"}) {
        EXPECT_EQ(RawOf(after, Named(after, name)), RawOf(before, Named(before, name))) << name;
    }
    EXPECT_EQ(after.Directory(pe::BaseRelocationDirectory).address,
              before.Directory(pe::BaseRelocationDirectory).address + deltaVirtual);
    EXPECT_EQ(after.sizeOfImage, before.sizeOfImage + deltaVirtual);
    // Everything from the symbol table to the end of the file moves as one block by the raw
    // growth, and its bytes are kept.
    EXPECT_EQ(after.pointerToSymbolTable, before.pointerToSymbolTable + deltaRaw);
    EXPECT_TRUE(std::equal(stub.begin() + before.pointerToSymbolTable, stub.end(),
                           built.begin() + after.pointerToSymbolTable, built.end()));
    EXPECT_EQ(built.size(), stub.size() + deltaRaw);
    // Offset 8 of the optional header is SizeOfInitializedData, which must grow by the same raw
    // amount as the file.
    const uint32_t oldInitialized = pe::ReadU32(stub, petest::TestOptionalHeader + 8, "");
    EXPECT_EQ(pe::ReadU32(built, petest::TestOptionalHeader + 8, ""), oldInitialized + deltaRaw);
    // Compared only after every other field has changed, so the checksum must be written last.
    EXPECT_EQ(after.checkSum, pe::ComputeCheckSum(built, after.CheckSumOffset()));
}

// Building first with a 0x5000-byte package and then with a 100-byte one must shrink the section
// back to exactly the bytes of a direct build. A second identical build shows the output depends
// on the inputs alone.
TEST_P(Images, ReplacingGivesTheSameBytesAsBuildingFromTheStub) {
    const std::vector<uint8_t> stub = BuildTestImage(Stub(GetParam()));
    const std::vector<uint8_t> small = Pattern(100, 1);
    const std::vector<uint8_t> large = Pattern(0x5000, 2);
    const std::vector<uint8_t> direct = WithPackage(stub, small);
    EXPECT_EQ(WithPackage(WithPackage(stub, large), small), direct);
    EXPECT_EQ(WithPackage(stub, small), direct) << "the same inputs give the same bytes";
}

// An image laid out around a package that it does not hold, with the
// package summed in pieces for its checksum, is byte for byte the image
// made with the package held, for packages of odd and even lengths.
TEST_P(Images, LayingOutAroundThePackageGivesTheSameBytes) {
    // The sizes 1, 7 and 0x5001 are odd and 100 is even, so the package can end halfway through a
    // 16-bit checksum word.
    const std::vector<uint8_t> stub = BuildTestImage(Stub(GetParam()));
    const pe::Image image = pe::ReadImage(stub);
    for (size_t size : {size_t{1}, size_t{7}, size_t{100}, size_t{0x5001}}) {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> package = Pattern(size, 3);
        pe::ResourceTree tree = pe::ReadResourceTree(image);
        // Only the size is recorded for name 102; its bytes never enter the tree.
        pe::SetResourceHeldOutside(tree, Update, pe::ResourceId::Number(102), 1041,
                                   static_cast<uint32_t>(size));
        pe::SetResource(tree, Update, pe::ResourceId::Number(103), 1041, {1, 2, 3, 4});
        // Here the image is split into the bytes before the package and those after it, with
        // outside giving the gap the package fills.
        pe::BytesAround around = pe::ReplaceResourceSection(
            image,
            pe::LayOutResourceSectionAround(tree, pe::ResourceSection(image).virtualAddress));
        EXPECT_EQ(around.outside, size);
        // The callback feeds the held-out package to the checksum in three-byte pieces, so words
        // straddle pieces. The resulting checksum must match the one computed over the whole
        // joined file.
        pe::SetCheckSum(around, image.CheckSumOffset(), [&](pe::CheckSumming& summing) {
            for (size_t at = 0; at < size; at += 3) {
                summing.Add(std::span(package).subspan(at, std::min<size_t>(3, size - at)));
            }
        });
        // Joining before, package and after must give the same bytes as a build that held the
        // package in the tree.
        std::vector<uint8_t> whole = around.before;
        whole.insert(whole.end(), package.begin(), package.end());
        whole.insert(whole.end(), around.after.begin(), around.after.end());
        EXPECT_EQ(whole, WithPackage(stub, package));
    }
}

// LayOutResourceSection refuses a tree holding any resource outside, and
// LayOutResourceSectionAround refuses one holding two; both refusals are ImageProblem.
TEST(ResourceTree, OnlyOneResourceCanBeHeldOutside) {
    const std::vector<uint8_t> stub = BuildTestImage(Stub(false));
    const pe::Image image = pe::ReadImage(stub);
    pe::ResourceTree tree = pe::ReadResourceTree(image);
    pe::SetResourceHeldOutside(tree, Update, pe::ResourceId::Number(102), 1041, 10);
    EXPECT_THROW(pe::LayOutResourceSection(tree, 0x1000), pe::ImageProblem);
    pe::SetResourceHeldOutside(tree, Update, pe::ResourceId::Number(103), 1041, 4);
    EXPECT_THROW(pe::LayOutResourceSectionAround(tree, 0x1000), pe::ImageProblem);
}

// The script prints whether pefile's own checksum matches the header, then one line per resource
// leaf with its type, name, language, length and byte sum. These lines are compared with sums
// computed here.
TEST_P(Images, PefileReadsTheResult) {
    if (!HavePefile()) {
        GTEST_SKIP() << "/usr/bin/python3 cannot import pefile (python3-pefile is not installed)";
    }
    const std::vector<uint8_t> built =
        WithPackage(BuildTestImage(Stub(GetParam())), Pattern(777, 3));
    const std::filesystem::path path = Save(built, "pe-image-test");
    const std::string script =
        "import pefile,sys\n"
        "pe=pefile.PE(sys.argv[1])\n"
        "print('checksum', pe.OPTIONAL_HEADER.CheckSum == pe.generate_checksum())\n"
        "for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:\n"
        "  for n in t.directory.entries:\n"
        "    for l in n.directory.entries:\n"
        "      d=pe.get_data(l.data.struct.OffsetToData, l.data.struct.Size)\n"
        "      print(t.name or t.id, n.id, l.id, len(d), sum(d))\n";
    // The script is saved to a temporary file and run with the image's path as sys.argv[1].
    const std::string output =
        Shell("/usr/bin/python3 " +
              Save(std::vector<uint8_t>(script.begin(), script.end()), "pe-check").string() + " " +
              path.string());
    const std::vector<uint8_t> package = Pattern(777, 3);
    uint64_t packageSum = 0;
    for (uint8_t byte : package) {
        packageSum += byte;
    }
    uint64_t dialogSum = 0;
    const std::vector<petest::TestResource> resources = petest::ProgramResources();
    for (uint8_t byte : resources[0].bytes) {
        dialogSum += byte;
    }
    EXPECT_NE(output.find("checksum True\n"), std::string::npos) << output;
    EXPECT_NE(output.find("UPDATE 102 1041 777 " + std::to_string(packageSum) + "\n"),
              std::string::npos)
        << output;
    // The 103 resource {1, 2, 3, 4} has length 4 and byte sum 10.
    EXPECT_NE(output.find("UPDATE 103 1041 4 10\n"), std::string::npos) << output;
    EXPECT_NE(output.find("5 101 1041 216 " + std::to_string(dialogSum) + "\n"), std::string::npos)
        << output;
    std::filesystem::remove(path);
}

TEST_P(Images, LlvmReadobjReadsTheResult) {
    if (access("/usr/bin/llvm-readobj", X_OK) != 0) {
        GTEST_SKIP() << "/usr/bin/llvm-readobj is not installed (package llvm)";
    }
    const std::vector<uint8_t> built =
        WithPackage(BuildTestImage(Stub(GetParam())), Pattern(777, 3));
    const std::filesystem::path path = Save(built, "pe-image-test");
    const std::string readobj =
        Shell("/usr/bin/llvm-readobj --coff-resources " + path.string() + " 2>&1; echo rc=$?");
    EXPECT_NE(readobj.find("Type: UPDATE"), std::string::npos) << readobj;
    EXPECT_NE(readobj.find("rc=0"), std::string::npos) << readobj;
    std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Pe32AndPe32Plus, Images, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Pe32Plus" : "Pe32"; });

// One stub to refuse: the change to its options, and a substring that ImageProblem's message must
// contain.
struct Refusal {
    const char* name;
    TestImageOptions options;
    const char* problem;
};

TEST(ImageRefusals, StubsThatCannotBeRewrittenAreRefusedWithTheReason) {
    // Applies one change to the PE32 stub options, so each case differs from a good stub in a
    // single way.
    const auto with = [](auto change) {
        TestImageOptions options = Stub(false);
        change(options);
        return options;
    };
    const Refusal cases[] = {
        {"signed", with([](auto& o) { o.certificate = true; }), "signing comes last"},
        {"no resources", with([](auto& o) { o.withResources = false; }), "no resource section"},
        {"writable section after", with([](auto& o) { o.writableAfterResources = true; }),
         "section \".late\" follows the resource section"},
        {"pointer into resources", with([](auto& o) { o.pointerIntoResources = true; }),
         "in or after the resource section"},
    };
    // Accepting a bad stub is reported as a failure; any exception other than ImageProblem escapes
    // and fails the test.
    for (const Refusal& refusal : cases) {
        const std::vector<uint8_t> stub = BuildTestImage(refusal.options);
        try {
            WithPackage(stub, Pattern(10, 0));
            ADD_FAILURE() << refusal.name << ": accepted";
        } catch (const pe::ImageProblem& problem) {
            EXPECT_NE(std::string(problem.what()).find(refusal.problem), std::string::npos)
                << refusal.name << ": " << problem.what();
        }
    }
}

// A section whose raw data starts inside the headers would have the headers
// overwritten by the new resource data, or its own bytes patched.
TEST(ImageRefusals, SectionDataInsideTheHeaders) {
    for (const char* name : {".rsrc", ".text"}) {
        std::vector<uint8_t> stub = BuildTestImage(Stub(false));
        // Offset 20 of a section header is PointerToRawData; zeroing it makes the section's raw
        // data start at the file's first byte, inside the headers.
        const size_t pointerField = Named(pe::ReadImage(stub), name).headerOffset + 20;
        stub[pointerField] = stub[pointerField + 1] = stub[pointerField + 2] =
            stub[pointerField + 3] = 0;
        try {
            WithPackage(stub, Pattern(10, 0));
            ADD_FAILURE() << name << ": accepted";
        } catch (const pe::ImageProblem& problem) {
            EXPECT_NE(std::string(problem.what()).find("overlaps the headers"), std::string::npos)
                << name << ": " << problem.what();
        }
    }
}

// Without relocations, debug data or a symbol table, .rsrc is the last section. It grows in place,
// so SizeOfImage ends at its page-rounded end and the file ends at its raw end.
TEST(ImageRefusals, TheLastSectionGrowsWithoutMovingAnything) {
    TestImageOptions options = Stub(true);
    options.relocations = false;
    options.debugSection = false;
    options.symbolTable = false;
    const std::vector<uint8_t> stub = BuildTestImage(options);
    const std::vector<uint8_t> built = WithPackage(stub, Pattern(0x1800, 9));
    const pe::Image after = pe::ReadImage(built);
    EXPECT_EQ(after.sections.back().name, ".rsrc");
    EXPECT_EQ(after.sizeOfImage, after.sections.back().virtualAddress +
                                     (after.sections.back().virtualSize + 0xFFF) / 0x1000 * 0x1000);
    EXPECT_EQ(built.size(), after.sections.back().rawPointer + after.sections.back().rawSize);
}

// Cuts the image every 7 bytes from length 0; each cut must either read or throw ImageProblem, and
// anything else fails the test.
TEST(ImageRefusals, EveryTruncationIsAProblemNeverACrash) {
    const std::vector<uint8_t> image = BuildTestImage(Stub(false));
    size_t refused = 0;
    // Counts the cuts refused; there are ceil(p/7) cut lengths below the symbol table's offset p,
    // which covers the p/7 bound checked below.
    for (size_t length = 0; length < image.size(); length += 7) {
        const std::vector<uint8_t> cut(image.begin(), image.begin() + static_cast<long>(length));
        try {
            const pe::Image read = pe::ReadImage(cut);
            pe::ReadResourceTree(read);
        } catch (const pe::ImageProblem&) {
            ++refused;
        }
    }
    // Every cut before the symbol table loses section data.
    EXPECT_GE(refused, (pe::ReadImage(image).pointerToSymbolTable) / 7);
}

TEST(ImageRefusals, NotAPe32OrPe32PlusImage) {
    std::vector<uint8_t> image = BuildTestImage(Stub(false));
    image[petest::TestOptionalHeader] = 0x07; // ROM image magic 0x107
    image[petest::TestOptionalHeader + 1] = 0x01;
    try {
        pe::ReadImage(image);
        ADD_FAILURE() << "accepted";
    } catch (const pe::ImageProblem& problem) {
        EXPECT_NE(std::string(problem.what()).find("not a PE32 or PE32+ image"), std::string::npos)
            << problem.what();
    }
}

// Entries are added out of order to an empty tree. Named types come first, then numbered ones in
// ascending order, and names are ascending within each type.
TEST(ResourceTree, NewEntriesTakeTheirPlaceInDirectoryOrder) {
    pe::ResourceTree tree;
    pe::SetResource(tree, pe::ResourceId::Number(24), pe::ResourceId::Number(1), 1033, {1});
    pe::SetResource(tree, Update, pe::ResourceId::Number(103), 1041, {2});
    pe::SetResource(tree, pe::ResourceId::Number(5), pe::ResourceId::Number(101), 1041, {3});
    pe::SetResource(tree, Update, pe::ResourceId::Number(102), 1041, {4});
    pe::SetResource(tree, pe::ResourceId::Named("ABC"), pe::ResourceId::Number(1), 1041, {5});
    std::vector<std::string> order;
    for (const pe::ResourceType& type : tree.types) {
        for (const pe::ResourceName& name : type.names) {
            order.push_back(type.type.Text() + "/" + name.name.Text());
        }
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"ABC/1", "UPDATE/102", "UPDATE/103", "5/101", "24/1"}));
}

} // namespace

namespace {

// The checksum summed word by word in the file, as the PE format defines it:
// the 16-bit words of the file, the checksum field left out, carries folded
// back, plus the length.
uint32_t ReferenceCheckSum(const std::vector<uint8_t>& bytes, size_t checkSumOffset) {
    // Summed word by word as the reference the piecewise sum is checked against. The skip drops
    // positions offset to offset + 3, which for an even offset are the field's two words. A final
    // odd byte counts as a low byte with zero high. Folding after each add keeps the sum small.
    // For example, {0x01, 0x02, 0x03} with the field past the end gives 0x0201 + 0x0003 = 0x0204,
    // plus length 3, so 0x0207.
    uint64_t sum = 0;
    for (size_t at = 0; at < bytes.size(); at += 2) {
        if (at >= checkSumOffset && at < checkSumOffset + 4) {
            continue;
        }
        sum += bytes[at] | (at + 1 < bytes.size() ? uint32_t{bytes[at + 1]} << 8 : 0);
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint32_t>(sum + bytes.size());
}

// The files include two images, a plain 1001-byte pattern and an empty file. All use the built
// image's checksum offset, so the sum does not depend on the bytes being an image.
TEST(CheckSum, PieceByPieceIsTheSumOfTheWholeFile) {
    const std::vector<uint8_t> stub = BuildTestImage(Stub(false));
    const std::vector<uint8_t> built = WithPackage(stub, Pattern(70001, 5));
    const size_t offset = pe::ReadImage(built).CheckSumOffset();
    for (const std::vector<uint8_t>& file : {stub, built, Pattern(1001, 9), Pattern(0, 1)}) {
        const uint32_t whole = ReferenceCheckSum(file, offset);
        EXPECT_EQ(pe::ComputeCheckSum(file, offset), whole);
        // Pieces of odd and even sizes, so that words straddle them.
        for (const size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{4093}}) {
            pe::CheckSumming summing(offset);
            for (size_t at = 0; at < file.size(); at += piece) {
                summing.Add(
                    std::span<const uint8_t>(file).subspan(at, std::min(piece, file.size() - at)));
            }
            EXPECT_EQ(summing.Sum(), whole) << file.size() << " bytes in pieces of " << piece;
        }
    }
}

// An image read from its front alone gives the headers and the resource
// tree of the whole file, with large resources' bytes left where they lie.
TEST(ImageFront, GivesTheTreeWithoutTheBytesBeyondIt) {
    // The package of 3 MiB makes the file far longer than the 64 KiB front read below.
    const std::vector<uint8_t> built =
        WithPackage(BuildTestImage(Stub(false)), Pattern(3 << 20, 7));
    const pe::Image whole = pe::ReadImage(built);
    const pe::ResourceTree expected = pe::ReadResourceTree(whole);
    const std::vector<uint8_t> front(built.begin(), built.begin() + (64 << 10));
    const pe::Image image = pe::ReadImageFront(front, built.size());
    // The tree is read with 1 << 20 as its second argument, after only the front plus the full
    // file length were given to ReadImageFront.
    const pe::ResourceTree tree = pe::ReadResourceTree(image, 1 << 20);
    const pe::ResourceData* package =
        pe::FindResourceData(tree, Update, pe::ResourceId::Number(102), pe::JapaneseLanguage);
    ASSERT_NE(package, nullptr);
    // The package's size comes from the tree in the front, while its bytes stay empty.
    EXPECT_EQ(package->size, 3u << 20);
    EXPECT_TRUE(package->bytes.empty());
    // The names of every resource, and the sizes, are those of the whole
    // file; the bytes are left where they lie beyond the front (the package
    // comes first, named types before numbered ones).
    const pe::ResourceName* manifest = pe::FindResourceName(
        tree, pe::ResourceId::Number(pe::ResourceTypeManifest), pe::ResourceId::Number(1));
    const pe::ResourceName* expectedManifest = pe::FindResourceName(
        expected, pe::ResourceId::Number(pe::ResourceTypeManifest), pe::ResourceId::Number(1));
    ASSERT_NE(manifest, nullptr);
    ASSERT_NE(expectedManifest, nullptr);
    // The manifest's size read from the front equals the length of its bytes read from the whole
    // file.
    EXPECT_EQ(manifest->languages.front().size, expectedManifest->languages.front().bytes.size());
    EXPECT_EQ(tree.types.size(), expected.types.size());
    // A front cut short of the file's sections is refused as the whole file is.
    EXPECT_THROW(pe::ReadImageFront(front, front.size()), pe::ImageProblem);
}

} // namespace
