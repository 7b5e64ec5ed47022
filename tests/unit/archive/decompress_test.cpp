#include "archive/decompress.h"

#include "tests/unit/archive/block_builder.h"
#include "tests/unit/archive/sample_data.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

namespace {

using blocks::BlockBuilder;
using samples::Bytes;

// Decodes into a destination of exactly `capacity` bytes, reading exactly the
// given bytes of the block (both on the heap, so that a sanitizer sees any
// access past them).
std::optional<std::vector<uint8_t>> Decode(const std::vector<uint8_t>& block, size_t capacity) {
    std::vector<uint8_t> out(capacity);
    BlockDecodeResult result = {0xDEADBEEF, 0xDEADBEEF, BlockDecoded, 0xDEADBEEF};
    if (!DecompressBlock(out.data(), static_cast<DWORD>(capacity), block.data(),
                         static_cast<DWORD>(block.size()), &result)) {
        EXPECT_NE(result.Failure, BlockDecoded);
        // A refused block is refused for a fault of its own.
        EXPECT_NE(result.Failure, BlockDecoderFault);
        return std::nullopt;
    }
    EXPECT_LE(result.Produced, capacity);
    EXPECT_LE(result.Consumed, block.size());
    EXPECT_EQ(result.Failure, BlockDecoded);
    out.resize(result.Produced);
    return out;
}

struct WorkedExample {
    const char* name;
    std::vector<uint8_t> block;
    std::vector<uint8_t> decoded;
};

void PrintTo(const WorkedExample& example, std::ostream* os) {
    *os << example.name;
}

std::vector<uint8_t> ThirtyTwoDistinct() {
    std::vector<uint8_t> data(32);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<uint8_t>(0x40 + i);
    }
    return data;
}

std::vector<uint8_t> ThirtyTwoDistinctBlock() {
    std::vector<uint8_t> block = {0xFF, 0xFF, 0xFF, 0xFF};
    std::vector<uint8_t> data = ThirtyTwoDistinct();
    block.insert(block.end(), data.begin(), data.end());
    block.insert(block.end(), {0x00, 0x00, 0x00, 0x7E, 0xFF});
    return block;
}

const WorkedExample workedExamples[] = {
    {"Empty", {0x00, 0x00, 0x00, 0x7E, 0xFF}, {}},
    {"AbcAbcAbc", {0x00, 0xC0, 0x6F, 0xE4, 0x61, 0x62, 0x63, 0x01, 0xFF}, Bytes("abcabcabc")},
    {"ThirtyTwoLiterals", ThirtyTwoDistinctBlock(), ThirtyTwoDistinct()},
};

class WorkedExamples : public testing::TestWithParam<WorkedExample> {};

TEST_P(WorkedExamples, DecodeToTheirBytes) {
    EXPECT_EQ(Decode(GetParam().block, GetParam().decoded.size()), GetParam().decoded);
}

TEST_P(WorkedExamples, AreWhatTheBuilderWrites) {
    // The hand-made blocks below rely on the builder, so it must agree with
    // the published bytes first.
    EXPECT_EQ(blocks::BruteForceGreedy(GetParam().decoded), GetParam().block);
}

INSTANTIATE_TEST_SUITE_P(Block, WorkedExamples, testing::ValuesIn(workedExamples),
                         [](const auto& info) { return info.param.name; });

// Arbitrary bytes to write as literals ahead of a match.
std::vector<uint8_t> Filler(size_t size) {
    return samples::Random(size, 7);
}

struct EdgeCase {
    const char* name;
    std::vector<uint8_t> block;
    std::vector<uint8_t> decoded;
};

std::vector<uint8_t> WithTail(std::vector<uint8_t> head, std::vector<uint8_t> tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

std::vector<uint8_t> CopyFrom(const std::vector<uint8_t>& data, size_t distance, size_t length) {
    std::vector<uint8_t> out = data;
    for (size_t i = 0; i < length; ++i) {
        out.push_back(out[out.size() - distance]);
    }
    return out;
}

std::vector<EdgeCase> EdgeCases() {
    std::vector<uint8_t> far = Filler(8192);
    std::vector<uint8_t> wide = Filler(2303);
    std::vector<EdgeCase> cases = {
        {"EmptyWithAnyLowBits", {0xFF, 0xFF, 0xFF, 0x7F, 0xFF}, {}},
        {"DistanceOneLength282", BlockBuilder().Literal('x').LongMatch(1, 282).End(),
         std::vector<uint8_t>(283, 'x')},
        {"DistanceTwoOddLength", BlockBuilder().Literals("ab").LongMatch(2, 7).End(),
         Bytes("ababababa")},
        {"DistanceThreeLengthFour", BlockBuilder().Literals("abc").LongMatch(3, 4).End(),
         Bytes("abcabca")},
        {"ShortMatchDistanceOne", BlockBuilder().Literal('q').ShortMatch(1).End(), Bytes("qqq")},
        {"ShortMatchDistance2303", BlockBuilder().Literals(wide).ShortMatch(2303).End(),
         CopyFrom(wide, 2303, 2)},
        {"ShortMatchDistance2296", BlockBuilder().Literals(wide).ShortMatch(2296).End(),
         CopyFrom(wide, 2296, 2)},
        {"LongMatchDistance8192", BlockBuilder().Literals(far).LongMatch(8192, 282).End(),
         CopyFrom(far, 8192, 282)},
        {"EveryLengthCode",
         BlockBuilder()
             .Literals("0123456789")
             .LongMatch(10, 3)
             .LongMatch(7, 4)
             .LongMatch(9, 6)
             .LongMatch(5, 10)
             .LongMatch(30, 26)
             .LongMatch(40, 27)
             .End(),
         CopyFrom(
             CopyFrom(CopyFrom(CopyFrom(CopyFrom(CopyFrom(Bytes("0123456789"), 10, 3), 7, 4), 9, 6),
                               5, 10),
                      30, 26),
             40, 27)},
    };
    // Each distance range at both of its ends, with long and short copies.
    for (unsigned distance : {1u, 4u, 5u, 512u, 513u, 1024u, 1025u, 2048u, 2049u, 4096u, 4097u}) {
        for (unsigned length : {3u, 11u, 282u}) {
            cases.push_back({"", BlockBuilder().Literals(far).LongMatch(distance, length).End(),
                             CopyFrom(far, distance, length)});
        }
    }
    for (unsigned distance : {1u, 2u, 3u, 256u, 257u, 264u}) {
        cases.push_back({"", BlockBuilder().Literals(far).ShortMatch(distance).End(),
                         CopyFrom(far, distance, 2)});
    }
    return cases;
}

TEST(DecompressBlock, DecodesTheEdgeCases) {
    for (const EdgeCase& c : EdgeCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decode(c.block, c.decoded.size()), c.decoded);
    }
}

TEST(DecompressBlock, EndMarkerLastBitIsTheWordsLast) {
    // 26 literal flags and the marker's 6 bits fill the word exactly, so the
    // block ends with the marker's FF and no further word is read.
    std::vector<uint8_t> data = Filler(26);
    std::vector<uint8_t> block = BlockBuilder().Literals(data).End();
    ASSERT_EQ(block.size(), 4 + 26 + 1u);
    EXPECT_EQ(block.back(), 0xFF);
    EXPECT_EQ(Decode(block, data.size()), data);
}

TEST(DecompressBlock, EndMarkerRunningIntoANewWord) {
    // With 27 literals the marker's last two bits need a second word after
    // the FF, which is then the block's last item.
    std::vector<uint8_t> data = Filler(27);
    std::vector<uint8_t> block = BlockBuilder().Literals(data).End();
    ASSERT_EQ(block.size(), 4 + 27 + 1 + 4u);
    EXPECT_EQ(block[4 + 27], 0xFF);
    EXPECT_EQ(Decode(block, data.size()), data);
}

TEST(DecompressBlock, IgnoresBytesAfterTheEndMarker) {
    std::vector<uint8_t> block = BlockBuilder().Literals("abc").LongMatch(3, 6).End();
    EXPECT_EQ(Decode(WithTail(block, {0x12, 0x34, 0x56, 0x78, 0x9A}), 9), Bytes("abcabcabc"));
}

TEST(DecompressBlock, WritesNothingBeyondTheDecodedBytes) {
    // Every copy form, each ending the output, inside a larger destination.
    for (unsigned distance : {1u, 2u, 3u, 4u, 5u, 7u}) {
        for (unsigned length : {3u, 4u, 5u, 6u, 7u, 8u, 281u, 282u}) {
            SCOPED_TRACE(testing::Message() << "distance " << distance << " length " << length);
            std::vector<uint8_t> block =
                BlockBuilder().Literals("abcdefg").LongMatch(distance, length).End();
            std::vector<uint8_t> out(7 + length + 300, 0xCC);
            BlockDecodeResult result;
            ASSERT_TRUE(DecompressBlock(out.data(), static_cast<DWORD>(out.size()), block.data(),
                                        static_cast<DWORD>(block.size()), &result));
            const DWORD produced = result.Produced;
            ASSERT_EQ(produced, 7 + length);
            std::vector<uint8_t> expected = CopyFrom(Bytes("abcdefg"), distance, length);
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
            EXPECT_TRUE(std::all_of(out.begin() + produced, out.end(),
                                    [](uint8_t b) { return b == 0xCC; }));
        }
    }
}

struct BadBlock {
    const char* name;
    std::vector<uint8_t> block;
    size_t capacity;
};

std::vector<BadBlock> BadBlocks() {
    return {
        {"NoBytes", {}, 16},
        {"ControlWordCut", {0x00, 0x00, 0x7E}, 16},
        {"NoEndMarker", {0x00, 0x00, 0x00, 0x80, 'a'}, 16},
        {"LongMatchBeforeStart", BlockBuilder().LongMatch(1, 3).End(), 16},
        {"ShortMatchBeforeStart", BlockBuilder().ShortMatch(1).End(), 16},
        {"DistanceOnePastOutput", BlockBuilder().Literals("ab").LongMatch(3, 3).End(), 16},
        {"ShortDistance257After256", BlockBuilder().Literals(Filler(256)).ShortMatch(257).End(),
         300},
        {"LiteralOverCapacity", BlockBuilder().Literals("abcd").End(), 3},
        {"ShortMatchOverCapacity", BlockBuilder().Literals("ab").ShortMatch(2).End(), 3},
        {"LongMatchOverCapacity", BlockBuilder().Literal('a').LongMatch(1, 282).End(), 282},
        {"FarMatchOverCapacity", BlockBuilder().Literals(Filler(600)).LongMatch(600, 282).End(),
         881},
    };
}

TEST(DecompressBlock, RefusesBadBlocks) {
    for (const BadBlock& c : BadBlocks()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decode(c.block, c.capacity), std::nullopt);
    }
}

TEST(DecompressBlock, RefusesEveryTruncationOfAValidBlock) {
    std::vector<std::vector<uint8_t>> valid = {
        BlockBuilder().End(),
        BlockBuilder().Literals("abc").LongMatch(3, 6).End(),
        BlockBuilder().Literals(Filler(27)).End(),
        BlockBuilder().Literals(Filler(4200)).LongMatch(4100, 200).ShortMatch(2000).End(),
    };
    for (const auto& block : valid) {
        std::optional<std::vector<uint8_t>> whole = Decode(block, 1 << 16);
        ASSERT_TRUE(whole);
        for (size_t cut = 0; cut < block.size(); ++cut) {
            // The block's last byte is the last one the decoder needs.
            std::vector<uint8_t> prefix(block.begin(), block.begin() + cut);
            if (Decode(prefix, whole->size())) {
                ADD_FAILURE() << "a block cut to " << cut << " of " << block.size()
                              << " bytes decoded";
            }
        }
    }
}

// What the decoder reports: kind of failure, where, and how much it read.
struct Outcome {
    const char* name;
    std::vector<uint8_t> block;
    size_t capacity;
    BlockFailureKind failure;
    DWORD produced; // also the failure offset when the block fails
    DWORD consumed;
};

void PrintTo(const Outcome& outcome, std::ostream* os) {
    *os << outcome.name;
}

// A block that fails at the code `code` adds: its bytes up to that code's end
// (what the decoder reads before it stops), then the end marker.
struct Failing {
    std::vector<uint8_t> block;
    DWORD upToCode;
};

Failing FailingAfter(const std::vector<uint8_t>& literals, void (*code)(BlockBuilder&)) {
    BlockBuilder builder;
    builder.Literals(literals);
    code(builder);
    const auto upToCode = static_cast<DWORD>(builder.Size());
    return {builder.End(), upToCode};
}

std::vector<Outcome> OutcomeCases() {
    const std::vector<uint8_t> twentySix = Filler(26);
    const std::vector<uint8_t> twentySeven = Filler(27);
    const std::vector<uint8_t> marker26 = BlockBuilder().Literals(twentySix).End();
    const std::vector<uint8_t> marker27 = BlockBuilder().Literals(twentySeven).End();
    const std::vector<uint8_t> tail = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
    const std::vector<uint8_t> abc = Bytes("abc");
    const std::vector<uint8_t> far = Filler(300);

    const Failing longTooFar = FailingAfter(abc, [](BlockBuilder& b) { b.LongMatch(4, 3); });
    const Failing shortTooFar = FailingAfter(abc, [](BlockBuilder& b) { b.ShortMatch(4); });
    const Failing wideTooFar = FailingAfter(far, [](BlockBuilder& b) { b.ShortMatch(301); });
    const Failing farTooFar = FailingAfter(far, [](BlockBuilder& b) { b.LongMatch(301, 282); });
    const Failing literalOver = FailingAfter(abc, [](BlockBuilder& b) { b.Literal('d'); });
    const Failing matchOver = FailingAfter(abc, [](BlockBuilder& b) { b.LongMatch(3, 282); });
    const Failing shortOver = FailingAfter(abc, [](BlockBuilder& b) { b.ShortMatch(1); });
    const std::vector<uint8_t> twoLiterals = BlockBuilder().Literals("ab").End();

    return {
        {"EmptyBlock", {0x00, 0x00, 0x00, 0x7E, 0xFF}, 0, BlockDecoded, 0, 5},
        {"EmptyBlockTrailingBytesUnread", WithTail({0x00, 0x00, 0x00, 0x7E, 0xFF}, tail), 16,
         BlockDecoded, 0, 5},
        // The marker's last bit is the word's 32nd: the FF is the last byte read.
        {"MarkerEndsTheWord", WithTail(marker26, tail), 26, BlockDecoded, 26, 31},
        // The word runs out within the marker: the next word, after the FF, is read.
        {"MarkerSpillsIntoNextWord", WithTail(marker27, tail), 27, BlockDecoded, 27, 36},
        {"MarkerSpillsIntoCutWord",
         {marker27.begin(), marker27.end() - 1},
         27,
         BlockEndedEarly,
         27,
         35},
        {"CutBeforeTheMarkersByte",
         {twoLiterals.begin(), twoLiterals.end() - 1},
         16,
         BlockEndedEarly,
         2,
         static_cast<DWORD>(twoLiterals.size() - 1)},
        {"NoBytes", {}, 16, BlockEndedEarly, 0, 0},
        {"FirstWordCut", {0x00, 0x00, 0x7E}, 16, BlockEndedEarly, 0, 3},
        {"CutWithinALiteral", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, 16, BlockEndedEarly, 1, 5},
        // A distance of exactly the bytes produced reaches the first byte.
        {"LongDistanceEqualsOutput", BlockBuilder().Literals(abc).LongMatch(3, 3).End(), 16,
         BlockDecoded, 6, 9},
        {"LongDistanceOneMore", longTooFar.block, 16, BlockDistanceBeforeStart, 3,
         longTooFar.upToCode},
        {"ShortDistanceEqualsOutput", BlockBuilder().Literals(abc).ShortMatch(3).End(), 16,
         BlockDecoded, 5, 9},
        {"ShortDistanceOneMore", shortTooFar.block, 16, BlockDistanceBeforeStart, 3,
         shortTooFar.upToCode},
        {"WideShortDistanceOneMore", WithTail(wideTooFar.block, tail), 1 << 16,
         BlockDistanceBeforeStart, 300, wideTooFar.upToCode},
        {"FarDistanceOneMore", WithTail(farTooFar.block, tail), 1 << 16, BlockDistanceBeforeStart,
         300, farTooFar.upToCode},
        {"LiteralOverCapacity", literalOver.block, 3, BlockOverCapacity, 3, literalOver.upToCode},
        {"LongMatchOverCapacity", matchOver.block, 284, BlockOverCapacity, 3, matchOver.upToCode},
        {"ShortMatchOverCapacity", shortOver.block, 4, BlockOverCapacity, 3, shortOver.upToCode},
        {"LongMatchFillsCapacity", matchOver.block, 285, BlockDecoded, 285,
         static_cast<DWORD>(matchOver.block.size())},
    };
}

class Outcomes : public testing::TestWithParam<Outcome> {};

TEST_P(Outcomes, AreReported) {
    const Outcome& c = GetParam();
    std::vector<uint8_t> out(c.capacity);
    std::vector<uint8_t> block = c.block; // exactly sized, on the heap
    BlockDecodeResult result = {0xDEADBEEF, 0xDEADBEEF, BlockDecoded, 0xDEADBEEF};
    const int decoded = DecompressBlock(out.data(), static_cast<DWORD>(c.capacity), block.data(),
                                        static_cast<DWORD>(block.size()), &result);
    EXPECT_EQ(decoded, c.failure == BlockDecoded ? 1 : 0);
    EXPECT_EQ(result.Failure, c.failure);
    EXPECT_EQ(result.Produced, c.produced);
    EXPECT_EQ(result.Consumed, c.consumed);
    EXPECT_EQ(result.FailureOffset, c.failure == BlockDecoded ? 0 : c.produced);
}

INSTANTIATE_TEST_SUITE_P(Block, Outcomes, testing::ValuesIn(OutcomeCases()),
                         [](const auto& info) { return info.param.name; });

TEST(DecompressBlock, ConsumesExactlyTheWritersBlock) {
    // The writer emits nothing after the marker's word, so whatever follows
    // the block in memory is never read, wherever the marker falls in a word.
    for (size_t size = 0; size < 70; ++size) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> data = Filler(size);
        std::vector<uint8_t> block = blocks::BruteForceGreedy(data);
        std::vector<uint8_t> followed = WithTail(block, {0x00, 0x00, 0x00, 0x00, 0x00});
        std::vector<uint8_t> out(size);
        BlockDecodeResult result;
        ASSERT_TRUE(DecompressBlock(out.data(), static_cast<DWORD>(size), followed.data(),
                                    static_cast<DWORD>(followed.size()), &result));
        EXPECT_EQ(result.Consumed, block.size());
        EXPECT_EQ(out, data);
    }
}

// Random streams of every code, long enough for the decoder's fast loop:
// literal runs of every length up to a whole word, short and long matches
// with distances from every range (small ones too, where copies overlap) and
// every length code, with the control words falling anywhere in the codes.
struct RandomBlock {
    BlockBuilder builder; // the codes, without the end marker
    std::vector<uint8_t> block;
    std::vector<uint8_t> decoded;
};

// `codes` random codes, or fewer when the output would reach `most` bytes.
RandomBlock RandomCodes(unsigned seed, size_t codes, size_t most = SIZE_MAX) {
    std::mt19937 random(seed);
    auto pick = [&random](unsigned low, unsigned high) {
        return std::uniform_int_distribution<unsigned>(low, high)(random);
    };
    BlockBuilder builder;
    std::vector<uint8_t> decoded;
    for (size_t i = 0; i < codes && decoded.size() + 300 < most; ++i) {
        const unsigned kind = decoded.size() < 2 ? 0 : pick(0, 5);
        if (kind <= 1) {
            for (unsigned n = pick(1, kind == 0 ? 4 : 40); n > 0; --n) {
                const auto byte = static_cast<uint8_t>(pick(0, 255));
                builder.Literal(byte);
                decoded.push_back(byte);
            }
            continue;
        }
        const unsigned reach = static_cast<unsigned>(std::min<size_t>(decoded.size(), 8192));
        // Near distances half of the time, so that copies overlap.
        const unsigned distance = pick(0, 1) ? pick(1, std::min(reach, 20u)) : pick(1, reach);
        if (kind == 2 && distance <= 2303) {
            builder.ShortMatch(distance);
            decoded = CopyFrom(decoded, distance, 2);
            continue;
        }
        const unsigned length = pick(0, 3) ? pick(3, 30) : pick(3, 282);
        builder.LongMatch(distance, length);
        decoded = CopyFrom(decoded, distance, length);
    }
    BlockBuilder ended = builder;
    return {builder, ended.End(), decoded};
}

TEST(DecompressBlock, DecodesRandomStreamsOfEveryCode) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        const RandomBlock random = RandomCodes(seed, 3000);
        // Exactly sized, and with room and trailing bytes to spare.
        EXPECT_EQ(Decode(random.block, random.decoded.size()), random.decoded);
        std::vector<uint8_t> out(random.decoded.size() + 400, 0xCC);
        const std::vector<uint8_t> followed = WithTail(random.block, Filler(64));
        BlockDecodeResult result;
        ASSERT_TRUE(DecompressBlock(out.data(), static_cast<DWORD>(out.size()), followed.data(),
                                    static_cast<DWORD>(followed.size()), &result));
        EXPECT_EQ(result.Produced, random.decoded.size());
        EXPECT_EQ(result.Consumed, random.block.size());
        EXPECT_TRUE(std::equal(random.decoded.begin(), random.decoded.end(), out.begin()));
        EXPECT_TRUE(std::all_of(out.begin() + result.Produced, out.end(),
                                [](uint8_t b) { return b == 0xCC; }));
    }
}

TEST(DecompressBlock, ReportsAMatchBeforeTheStartAfterManyCodes) {
    // After hundreds of codes, a long or short match reaching one byte before
    // the start: read whole, nothing of it written, its bytes counted.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        const bool isShort = seed % 2 == 0;
        const RandomBlock random = RandomCodes(seed, 300, isShort ? 2303 : 8192);
        const auto produced = static_cast<DWORD>(random.decoded.size());
        BlockBuilder builder = random.builder;
        if (isShort) {
            builder.ShortMatch(produced + 1);
        } else {
            builder.LongMatch(produced + 1, 3 + seed);
        }
        const auto upToCode = static_cast<DWORD>(builder.Size());
        const std::vector<uint8_t> block = WithTail(builder.End(), Filler(64));
        std::vector<uint8_t> out(produced + 1000, 0xCC);
        BlockDecodeResult result;
        EXPECT_FALSE(DecompressBlock(out.data(), static_cast<DWORD>(out.size()), block.data(),
                                     static_cast<DWORD>(block.size()), &result));
        EXPECT_EQ(result.Failure, BlockDistanceBeforeStart);
        EXPECT_EQ(result.Produced, produced);
        EXPECT_EQ(result.FailureOffset, produced);
        EXPECT_EQ(result.Consumed, upToCode);
        EXPECT_TRUE(std::equal(random.decoded.begin(), random.decoded.end(), out.begin()));
        EXPECT_TRUE(
            std::all_of(out.begin() + produced, out.end(), [](uint8_t b) { return b == 0xCC; }));
    }
}

} // namespace
