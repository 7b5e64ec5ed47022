#include "tools/fa2/pe/update_image.h"

#include "archive/crc32.h"
#include "archive/package.h"
#include "common/messages.h"
#include "platform/cp932.h"
#include "tools/fa2/diagnostics.h"

#include <algorithm>

namespace {

const char* SubsystemName(uint16_t subsystem) {
    switch (subsystem) {
    case 1:
        return " (native)";
    case 2:
        return " (Windows GUI)";
    case 3:
        return " (Windows console)";
    default:
        return "";
    }
}

constexpr const char* SignedStubProblem =
    "is already signed (it carries a certificate table); signing comes last: build from an "
    "unsigned stub, then sign the result";

// Where start-up stops on a package that its integrity record refuses.
std::string StopsAtStartup() {
    return std::string(": the updater stops at start-up with \"") +
           cp932::ToUtf8Lossy(PackageDamagedMessage) + "\"";
}

std::string LanguageText(const pe::ResourceId& language) {
    if (!language.name) {
        return language.Text();
    }
    std::string text = "\"";
    text += language.Text();
    text += "\"";
    return text;
}

// Keeps only the language-1041 entry of UPDATE/name, noting what went.
void DropOtherLanguages(pe::ResourceTree& tree, const pe::ResourceId& name,
                        std::vector<std::string>* notes) {
    for (pe::ResourceType& type : tree.types) {
        if (type.type != UpdateType) {
            continue;
        }
        for (pe::ResourceName& entry : type.names) {
            if (entry.name != name) {
                continue;
            }
            std::erase_if(entry.languages, [&](const pe::ResourceData& data) {
                if (data.language == pe::ResourceId::Number(pe::JapaneseLanguage)) {
                    return false;
                }
                if (notes != nullptr) {
                    std::string note = "replaces \"UPDATE\" ";
                    note += name.Text();
                    note += " in language ";
                    note += LanguageText(data.language);
                    notes->push_back(note);
                }
                return true;
            });
        }
    }
}

} // namespace

std::vector<uint8_t> PackageFromImage(const std::string& path, std::span<const uint8_t> bytes) {
    try {
        const pe::Image image = pe::ReadImage(bytes);
        const pe::ResourceTree tree = pe::ReadResourceTree(image);
        const pe::ResourceData* package =
            pe::FindResourceData(tree, UpdateType, PackageName, pe::JapaneseLanguage);
        if (package != nullptr) {
            return package->bytes;
        }
        const pe::ResourceName* other = pe::FindResourceName(tree, UpdateType, PackageName);
        if (other != nullptr && !other->languages.empty()) {
            throw ToolError(path, "its package resource \"UPDATE\" 102 is in language " +
                                      LanguageText(other->languages.front().language) +
                                      ", not 1041");
        }
        throw ToolError(path, "an image without a package (no resource \"UPDATE\" 102)");
    } catch (const pe::ImageProblem& problem) {
        throw ToolError(path, problem.what());
    }
}

std::vector<uint8_t> StartupPackageFromImage(const std::string& path,
                                             std::span<const uint8_t> image) {
    std::vector<uint8_t> package = PackageFromImage(path, image);
    const DWORD crc = Crc32(package.data(), static_cast<DWORD>(package.size()));
    const ImageIntegrity integrity =
        IntegrityOfImage(pe::ReadResourceTree(pe::ReadImage(image)), crc);
    if (const std::string refusal = IntegrityRefusal(integrity, crc); !refusal.empty()) {
        throw ToolError(path, refusal);
    }
    return package;
}

std::string IntegrityRefusal(const ImageIntegrity& integrity, DWORD packageCrc) {
    switch (integrity.check) {
    case IntegrityAbsent:
    case IntegrityMatches:
        return {};
    case IntegrityWrongSize:
        return "the integrity record \"UPDATE\" 103 holds " + ByteCount(integrity.recordSize) +
               ", not 4" + StopsAtStartup();
    case IntegrityMismatch:
        return "the package does not match its integrity record (CRC-32 " +
               HexNumber(packageCrc, 8) + ", recorded " +
               HexNumber(RecordedCrc32(integrity.record.data()), 8) + ")" + StopsAtStartup();
    }
    return "the integrity record cannot be read" + StopsAtStartup();
}

std::vector<ImageFact> CheckProgramImage(const pe::Image& image, const pe::ResourceTree& tree) {
    std::vector<ImageFact> facts;
    const uint16_t machine = image.pe32Plus ? pe::MachineAmd64 : pe::MachineI386;
    if (image.machine != machine) {
        facts.push_back({true, std::string("the image is ") + (image.pe32Plus ? "PE32+" : "PE32") +
                                   " for machine " + HexNumber(image.machine, 4) + ", not " +
                                   (image.pe32Plus ? "x64" : "i386") + " (" +
                                   HexNumber(machine, 4) + ")"});
    } else {
        facts.push_back(
            {false, image.pe32Plus ? "PE32+ (the 64-bit test build of the program)" : "PE32"});
    }
    if (image.subsystem == pe::SubsystemWindowsGui) {
        facts.push_back({false, "Windows GUI subsystem"});
    } else {
        facts.push_back({true, "the image's subsystem is " + std::to_string(image.subsystem) +
                                   SubsystemName(image.subsystem) + ", not the Windows GUI (2)"});
    }
    if (pe::FindResourceName(tree, pe::ResourceId::Number(pe::ResourceTypeDialog),
                             pe::ResourceId::Number(101)) == nullptr) {
        facts.push_back({true, "the wizard's dialog 101 is missing"});
    } else {
        facts.push_back({false, "dialog 101 present"});
    }
    if (pe::FindResourceName(tree, pe::ResourceId::Number(pe::ResourceTypeManifest),
                             pe::ResourceId::Number(1)) == nullptr) {
        facts.push_back({true, "the application manifest (type 24, id 1) is missing"});
    } else {
        facts.push_back({false, "manifest present"});
    }
    return facts;
}

std::vector<std::string> StubProblems(const pe::Image& image, const pe::ResourceTree& tree) {
    std::vector<std::string> problems;
    for (const ImageFact& fact : CheckProgramImage(image, tree)) {
        if (fact.problem) {
            problems.push_back(fact.text);
        }
    }
    if (const pe::ResourceName* package = pe::FindResourceName(tree, UpdateType, PackageName);
        package != nullptr && !package->languages.empty()) {
        problems.push_back("carries a package already (resource \"UPDATE\" 102): a stub is the "
                           "updater without one, UPDATE-STUB.EXE");
    }
    if (image.Signed()) {
        problems.push_back(SignedStubProblem);
    }
    return problems;
}

std::string ImageLengthProblem(std::span<const uint8_t> bytes) {
    pe::Image image;
    uint64_t end = 0;
    try {
        image = pe::ReadImageHeaders(bytes);
        end = pe::ImageEnd(image);
    } catch (const pe::ImageProblem&) {
        return {};
    }
    const uint64_t size = bytes.size();
    if (size == end) {
        return {};
    }
    const std::string ends = " the end of its sections, symbol table and certificate table (" +
                             std::to_string(end) + ")";
    std::string problem;
    if (size < end) {
        problem = "truncated: the file has " + ByteCount(size) + ", " + std::to_string(end - size) +
                  " fewer than" + ends;
    } else {
        problem = "extended: " + ByteCount(size - end) +
                  (size - end == 1 ? " follows" : " follow") + ends;
        if (size - end >= 4 &&
            pe::ReadU32(bytes, end, "the bytes after the image") == PackageMagic) {
            problem += ", beginning with an FA2 package that the updater never reads (fa2 build "
                       "puts the package among the resources)";
        }
    }
    std::optional<pe::ResourceExtent> package;
    try {
        package = pe::FindResourceExtent(image, UpdateType, PackageName, pe::JapaneseLanguage);
    } catch (const pe::ImageProblem& unreadable) {
        return problem + "; its package resource cannot be found (" + unreadable.what() + ")";
    }
    if (!package) {
        return problem + "; there is no package resource \"UPDATE\" 102";
    }
    const pe::Section* section = image.SectionAt(package->rva);
    if (section == nullptr) {
        return problem + "; the package resource lies in no section";
    }
    const uint64_t offset =
        uint64_t{section->rawPointer} + (package->rva - section->virtualAddress);
    problem += "; the package resource \"UPDATE\" 102 is " + ByteCount(package->size) +
               " at offset " + std::to_string(offset);
    if (offset + package->size <= size) {
        problem += ", whole in the file";
    } else if (offset >= size) {
        problem += ", all of it missing";
    } else {
        problem += ", of which the file holds " + ByteCount(size - offset);
    }
    return problem;
}

ImageIntegrity IntegrityOfImage(const pe::ResourceTree& tree, DWORD packageCrc) {
    ImageIntegrity integrity{IntegrityAbsent, {}, 0};
    if (const pe::ResourceData* record =
            pe::FindResourceData(tree, UpdateType, IntegrityName, pe::JapaneseLanguage)) {
        integrity.record = record->bytes;
        // A record too large to have been copied is judged by its size.
        integrity.recordSize = record->size;
    }
    const BYTE noBytes = 0;
    integrity.check = CheckIntegrityCrc(integrity.recordSize == 0  ? nullptr
                                        : integrity.record.empty() ? &noBytes
                                                                   : integrity.record.data(),
                                        integrity.recordSize, packageCrc);
    return integrity;
}

namespace {

// Where the resource's data lie in the file: within its section's data.
std::optional<ResourcePlace> PlaceInFile(const pe::Image& headers,
                                         const pe::ResourceExtent& extent) {
    const pe::Section* section = headers.SectionAt(extent.rva);
    if (section == nullptr) {
        return std::nullopt;
    }
    const uint64_t within = extent.rva - section->virtualAddress;
    if (within + extent.size > section->rawSize) {
        return std::nullopt;
    }
    return ResourcePlace{section->rawPointer + within, extent.size};
}

} // namespace

std::optional<ImagePackagePlace> FindImagePackage(const pe::Image& headers) {
    const std::optional<pe::ResourceExtent> package =
        pe::FindResourceExtent(headers, UpdateType, PackageName, pe::JapaneseLanguage);
    if (!package) {
        return std::nullopt;
    }
    ImagePackagePlace place;
    if (const auto inFile = PlaceInFile(headers, *package)) {
        place.package = *inFile;
    } else {
        return std::nullopt;
    }
    if (const std::optional<pe::ResourceExtent> record =
            pe::FindResourceExtent(headers, UpdateType, IntegrityName, pe::JapaneseLanguage)) {
        place.record = PlaceInFile(headers, *record);
        if (!place.record) {
            return std::nullopt;
        }
    }
    return place;
}

std::vector<uint8_t> IntegrityRecord(DWORD packageCrc) {
    return {static_cast<uint8_t>(packageCrc), static_cast<uint8_t>(packageCrc >> 8),
            static_cast<uint8_t>(packageCrc >> 16), static_cast<uint8_t>(packageCrc >> 24)};
}

UpdateImageAround BuildUpdateImage(std::span<const uint8_t> stubBytes, uint32_t packageSize,
                                   DWORD packageCrc, std::optional<uint32_t> timeStamp,
                                   std::vector<std::string>* notes) {
    std::vector<uint8_t> stub(stubBytes.begin(), stubBytes.end());
    if (timeStamp) {
        // TimeDateStamp follows Machine and NumberOfSections in the file
        // header; the checksum is made anew with the resources below.
        const size_t at = pe::ReadImage(stub).fileHeaderOffset + 4;
        for (size_t i = 0; i < 4; ++i) {
            stub[at + i] = static_cast<uint8_t>(*timeStamp >> (8 * i));
        }
    }
    const pe::Image image = pe::ReadImage(stub);
    if (image.Signed()) {
        // Before anything else: the certificate would not survive the rewrite.
        throw pe::ImageProblem(SignedStubProblem);
    }
    pe::ResourceTree tree = pe::ReadResourceTree(image);
    pe::SetResourceHeldOutside(tree, UpdateType, PackageName, pe::JapaneseLanguage, packageSize);
    pe::SetResource(tree, UpdateType, IntegrityName, pe::JapaneseLanguage,
                    IntegrityRecord(packageCrc));
    DropOtherLanguages(tree, PackageName, notes);
    DropOtherLanguages(tree, IntegrityName, notes);
    const pe::Section& resources = pe::ResourceSection(image);
    return {pe::ReplaceResourceSection(
                image, pe::LayOutResourceSectionAround(tree, resources.virtualAddress)),
            image.CheckSumOffset()};
}
