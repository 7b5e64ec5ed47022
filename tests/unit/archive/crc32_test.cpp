/*
 * Checks the table-driven Crc32 against published check values and against a bit-at-a-time
 * reference over several lengths. It also checks that Crc32Continue resumes from any split of the
 * input, and that flipping one bit changes the result.
 */
#include "archive/crc32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

DWORD CrcOf(const std::string& text) {
    return Crc32(reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size()));
}

// Bit-at-a-time CRC straight from the definition (reflected polynomial
// 0xEDB88320), to check the table-driven one against.
DWORD BitwiseCrc(const std::vector<BYTE>& data) {
    // Starting from all ones and inverting at the end, as the table-driven version must match.
    DWORD crc = 0xFFFFFFFF;
    for (const BYTE byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
        }
    }
    return ~crc;
}

TEST(Crc32, CheckValuesOfTheZlibPolynomial) {
    // The published check value of CRC-32 (ISO-HDLC, as zlib and PNG).
    EXPECT_EQ(CrcOf("123456789"), 0xCBF43926u);
    // With no bytes, the initial all-ones value is simply inverted back to 0.
    EXPECT_EQ(CrcOf(""), 0u);
    EXPECT_EQ(CrcOf("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

TEST(Crc32, AgreesWithTheBitwiseDefinitionOnEveryByteValue) {
    std::vector<BYTE> data;
    for (int i = 0; i < 4096; ++i) {
        data.push_back(static_cast<BYTE>((i * 131 + (i >> 3)) & 0xFF));
    }
    // Lengths on both sides of 256, plus all 4096 bytes, each compared separately.
    for (const size_t length : {size_t{1}, size_t{255}, size_t{256}, data.size()}) {
        const std::vector<BYTE> part(data.begin(), data.begin() + static_cast<long>(length));
        EXPECT_EQ(Crc32(part.data(), static_cast<DWORD>(length)), BitwiseCrc(part)) << length;
    }
}

TEST(Crc32, ContinuesAcrossPieces) {
    const std::string text = "UPDATE.INI and the rest of the package";
    const auto* bytes = reinterpret_cast<const BYTE*>(text.data());
    // split runs up to the size inclusive, so at either end one of the two pieces is empty.
    for (DWORD split = 0; split <= text.size(); ++split) {
        const DWORD first = Crc32(bytes, split);
        EXPECT_EQ(Crc32Continue(first, bytes + split, static_cast<DWORD>(text.size()) - split),
                  CrcOf(text))
            << split;
    }
}

TEST(Crc32, ASingleFlippedBitChangesIt) {
    std::vector<BYTE> data(1000, 0x5A);
    const DWORD original = Crc32(data.data(), 1000);
    for (size_t at : {size_t{0}, size_t{500}, size_t{999}}) {
        // Each flip is undone after its check, so every position is compared against the unchanged
        // original.
        data[at] ^= 0x01;
        EXPECT_NE(Crc32(data.data(), 1000), original) << at;
        data[at] ^= 0x01;
    }
}

} // namespace
