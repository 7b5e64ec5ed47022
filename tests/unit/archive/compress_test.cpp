#include "archive/compress.h"
#include "archive/decompress.h"
#include "archive/format.h"

#include "tests/unit/archive/block_builder.h"
#include "tests/unit/archive/sample_data.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using samples::Bytes;

struct Sample {
    const char* name;
    std::vector<uint8_t> data;
};

void PrintTo(const Sample& sample, std::ostream* os) {
    *os << sample.name;
}

// Random bytes followed by a copy of their first `copied` bytes.
std::vector<uint8_t> RepeatAfter(size_t randomBytes, size_t copied) {
    std::vector<uint8_t> data = samples::Random(randomBytes, 11);
    data.insert(data.end(), data.begin(), data.begin() + copied);
    return data;
}

// Bytes below 0x80, with the pair 80 81 repeated at distance 2303 and the
// pair 82 83 at distance 2304: a short match and a literal pair.
std::vector<uint8_t> PairsAroundShortReach() {
    std::vector<uint8_t> data = samples::Random(6000, 5, 128);
    for (size_t at : {100, 100 + 2303}) {
        data[at] = 0x80;
        data[at + 1] = 0x81;
    }
    for (size_t at : {3000, 3000 + 2304}) {
        data[at] = 0x82;
        data[at + 1] = 0x83;
    }
    return data;
}

std::vector<Sample> Samples() {
    return {
        {"Empty", {}},
        {"OneByte", {'x'}},
        {"TwoBytes", Bytes("xy")},
        {"LongRun", std::vector<uint8_t>(20000, 'a')},
        {"PeriodTwo", samples::Periodic(9000, "ab")},
        {"PeriodThree", samples::Periodic(9000, "abc")},
        {"PeriodSeven", samples::Periodic(9000, "abcdefg")},
        {"Random", samples::Random(12000, 1)},
        {"Text", samples::Text(16000, 2)},
        {"Runs", samples::Runs(16000, 3, 600)},
        {"TwoLetters", samples::Random(12000, 4, 2)},
        {"FourLetters", samples::Random(12000, 6, 4)},
        {"JustOverTheWindow", RepeatAfter(8193, 300)},
        {"JustInsideTheWindow", RepeatAfter(8192, 300)},
        {"Exactly282", RepeatAfter(300, 282)},
        {"Over282", RepeatAfter(300, 290)},
        {"PairsAroundShortReach", PairsAroundShortReach()},
        // Four symbols repeating one byte beyond the window: many short
        // repeats, none of 8 bytes within reach.
        {"FewSymbolsOverTheWindow",
         samples::Periodic(12000,
                           [] {
                               std::vector<uint8_t> pattern = samples::Random(8193, 12, 4);
                               return std::string(pattern.begin(), pattern.end());
                           }())},
        // Long enough for the writer to see its 3-byte walks grow long and
        // keep a 5-byte chain for most of it.
        {"FewSymbolsOverTheWindowLong",
         samples::Periodic(40000,
                           [] {
                               std::vector<uint8_t> pattern = samples::Random(8193, 13, 4);
                               return std::string(pattern.begin(), pattern.end());
                           }())},
    };
}

class Writer : public testing::TestWithParam<Sample> {};

TEST_P(Writer, RoundTripsThroughTheDecoder) {
    const std::vector<uint8_t>& data = GetParam().data;
    std::vector<uint8_t> block = CompressBlock(data);
    std::vector<uint8_t> out(data.size());
    BlockDecodeResult result;
    ASSERT_TRUE(DecompressBlock(out.data(), static_cast<DWORD>(out.size()), block.data(),
                                static_cast<DWORD>(block.size()), &result));
    EXPECT_EQ(result.Produced, data.size());
    EXPECT_EQ(out, data);
    // The decoder needs every byte the writer emits, and no more.
    EXPECT_EQ(result.Consumed, block.size());
    EXPECT_LE(data.size(), MostDecodedBytes(block.size()));
}

TEST_P(Writer, EqualsTheBruteForceGreedyCoder) {
    EXPECT_EQ(CompressBlock(GetParam().data), blocks::BruteForceGreedy(GetParam().data));
}

INSTANTIATE_TEST_SUITE_P(Block, Writer, testing::ValuesIn(Samples()),
                         [](const auto& info) { return info.param.name; });

TEST(CompressBlock, WritesTheWorkedExamples) {
    EXPECT_EQ(CompressBlock({}), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x7E, 0xFF}));
    EXPECT_EQ(CompressBlock(Bytes("abcabcabc")),
              (std::vector<uint8_t>{0x00, 0xC0, 0x6F, 0xE4, 0x61, 0x62, 0x63, 0x01, 0xFF}));
}

TEST(CompressBlock, LeavesNoBitAfterAMarkerThatFillsTheWord) {
    // 26 literals and the marker take all 32 bits: the block ends with FF.
    std::vector<uint8_t> data = Bytes("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    std::vector<uint8_t> block = CompressBlock(data);
    ASSERT_EQ(block.size(), 4 + 26 + 1u);
    EXPECT_EQ(block.back(), 0xFF);
    EXPECT_EQ((std::vector<uint8_t>(block.begin(), block.begin() + 4)),
              (std::vector<uint8_t>{0xDF, 0xFF, 0xFF, 0xFF}));
}

TEST(CompressBlock, SetsTheBitAfterAMarkerThatSpillsIntoANewWord) {
    // 27 literals: the marker's last bit and the 1 after it open a second
    // word, 11000000...
    std::vector<uint8_t> block = CompressBlock(Bytes("ABCDEFGHIJKLMNOPQRSTUVWXYZ["));
    ASSERT_EQ(block.size(), 4 + 27 + 1 + 4u);
    EXPECT_EQ((std::vector<uint8_t>(block.end() - 4, block.end())),
              (std::vector<uint8_t>{0x00, 0x00, 0x00, 0xC0}));
}

TEST(CompressBlock, CodesLongRepeatsAsSeveralMatches) {
    // One literal, then 282-byte matches at distance 1, and the rest.
    std::vector<uint8_t> data(1 + 282 * 3 + 5, 'z');
    blocks::BlockBuilder expected;
    expected.Literal('z').LongMatch(1, 282).LongMatch(1, 282).LongMatch(1, 282).LongMatch(1, 5);
    EXPECT_EQ(CompressBlock(data), expected.End());
}

TEST(MostDecodedBytes, BoundsTheDensestBlocksClosely) {
    // Runs of one byte are coded almost wholly as 282-byte matches at
    // distance 1, the densest code there is: the bound holds and is within 1%.
    for (size_t size : {size_t{1} << 16, size_t{1} << 20}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> data(size, 'z');
        std::vector<uint8_t> block = CompressBlock(data);
        EXPECT_LE(data.size(), MostDecodedBytes(block.size()));
        EXPECT_GT(data.size(), MostDecodedBytes(block.size()) * 99 / 100);
    }
    // Hand-made: a literal and maximal matches, the end marker bare.
    blocks::BlockBuilder builder;
    builder.Literal('z');
    for (int i = 0; i < 320; ++i) {
        builder.LongMatch(1, LongestMatch);
    }
    std::vector<uint8_t> block = builder.EndBare();
    EXPECT_LE(1 + 320 * LongestMatch, MostDecodedBytes(block.size()));
}

// Both writers tell of their input about every mebibyte and of the rest at
// the end, and give the same block as without being told.
TEST(CompressBlock, ProgressCoversTheInputInMebibyteSteps) {
    const std::vector<uint8_t> data = samples::Text(size_t{5} << 20 | 12345, 7);
    for (BlockWriter writer : {BlockWriter::Greedy, BlockWriter::Best}) {
        SCOPED_TRACE(writer == BlockWriter::Best ? "best" : "greedy");
        std::vector<size_t> steps;
        const std::vector<uint8_t> block =
            CompressBlockWith(writer, data, [&](size_t bytes) { steps.push_back(bytes); });
        EXPECT_EQ(block, CompressBlockWith(writer, data));
        EXPECT_EQ(std::accumulate(steps.begin(), steps.end(), size_t{0}), data.size());
        EXPECT_GE(steps.size(), 5u);
        for (size_t i = 0; i + 1 < steps.size(); ++i) {
            EXPECT_GE(steps[i], size_t{1} << 20) << i;
            EXPECT_LT(steps[i], (size_t{1} << 20) + 300) << i; // a match's length past it
        }
    }
    std::vector<size_t> none;
    CompressBlock({}, [&](size_t bytes) { none.push_back(bytes); });
    EXPECT_EQ(none, std::vector<size_t>{});
}

} // namespace
