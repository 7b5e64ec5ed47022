// fa2's PE reader on arbitrary bytes: headers, resource tree, and the
// rewrite of the resource section. Problems must be ImageProblem, nothing else.
#include "tools/fa2/pe/pe_image.h"
#include "tools/fa2/pe/resource_tree.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    try {
        const pe::Image image = pe::ReadImage(bytes);
        pe::ResourceTree tree = pe::ReadResourceTree(image);
        pe::SetResource(tree, pe::ResourceId::Named("UPDATE"), pe::ResourceId::Number(102),
                        pe::JapaneseLanguage, {0x46, 0x41, 0x32, 0x00});
        const std::vector<uint8_t> rewritten = pe::ReplaceResourceSection(
            image, pe::LayOutResourceSection(tree, pe::ResourceSection(image).virtualAddress));
        // What the writer accepts it must read back.
        const pe::Image again = pe::ReadImage(rewritten);
        pe::ReadResourceTree(again);
    } catch (const pe::ImageProblem&) {
    }
    return 0;
}
