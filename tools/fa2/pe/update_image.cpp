#include "tools/fa2/pe/update_image.h"

#include "archive/crc32.h"
#include "common/messages.h"
#include "platform/cp932.h"
#include "tools/fa2/diagnostics.h"

#include <algorithm>

namespace {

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
    const ImageIntegrity integrity =
        IntegrityOfImage(pe::ReadResourceTree(pe::ReadImage(image)), package);
    if (integrity.check == IntegrityWrongSize || integrity.check == IntegrityMismatch) {
        throw ToolError(path, std::string("the package does not match its integrity record: the "
                                          "updater stops at start-up with \"") +
                                  cp932::ToUtf8Lossy(PackageDamagedMessage) + "\"");
    }
    return package;
}

ImageIntegrity IntegrityOfImage(const pe::ResourceTree& tree, std::span<const uint8_t> package) {
    ImageIntegrity integrity{IntegrityAbsent, {}};
    if (const pe::ResourceData* record =
            pe::FindResourceData(tree, UpdateType, IntegrityName, pe::JapaneseLanguage)) {
        integrity.record = record->bytes;
    }
    integrity.check =
        CheckIntegrityRecord(integrity.record.empty() ? nullptr : integrity.record.data(),
                             static_cast<DWORD>(integrity.record.size()), package.data(),
                             static_cast<DWORD>(package.size()));
    return integrity;
}

std::vector<uint8_t> IntegrityRecord(std::span<const uint8_t> package) {
    const DWORD crc = Crc32(package.data(), static_cast<DWORD>(package.size()));
    return {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8),
            static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 24)};
}

std::vector<uint8_t> BuildUpdateImage(std::span<const uint8_t> stub,
                                      const std::vector<uint8_t>& package,
                                      std::vector<std::string>* notes) {
    const pe::Image image = pe::ReadImage(stub);
    if (image.Signed()) {
        // Before anything else: the certificate would not survive the rewrite.
        throw pe::ImageProblem("is already signed (it carries a certificate table); signing "
                               "comes last: build from an unsigned stub, then sign the result");
    }
    pe::ResourceTree tree = pe::ReadResourceTree(image);
    pe::SetResource(tree, UpdateType, PackageName, pe::JapaneseLanguage, package);
    pe::SetResource(tree, UpdateType, IntegrityName, pe::JapaneseLanguage,
                    IntegrityRecord(package));
    DropOtherLanguages(tree, PackageName, notes);
    DropOtherLanguages(tree, IntegrityName, notes);
    const pe::Section& resources = pe::ResourceSection(image);
    return pe::ReplaceResourceSection(image,
                                      pe::LayOutResourceSection(tree, resources.virtualAddress));
}
