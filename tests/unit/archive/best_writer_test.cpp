// The best block writer: its blocks decode to their input, are never longer
// than the greedy ones, and on small inputs no parse at all is shorter.
#include "archive/compress.h"
#include "archive/decompress.h"
#include "archive/format.h"

#include "tests/unit/archive/sample_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>

namespace {

struct Sample {
    const char* name;
    std::vector<uint8_t> data;
};

void PrintTo(const Sample& sample, std::ostream* os) {
    *os << sample.name;
}

std::vector<Sample> Samples() {
    std::vector<uint8_t> overWindow = samples::Random(BlockWindow + 1, 3, 4);
    overWindow.insert(overWindow.end(), overWindow.begin(), overWindow.begin() + 3000);
    return {
        {"Empty", {}},
        {"OneByte", {'x'}},
        {"LongRun", std::vector<uint8_t>(20000, 'a')},
        {"PeriodThree", samples::Periodic(9000, "abc")},
        {"Random", samples::Random(12000, 1)},
        {"Text", samples::Text(30000, 2)},
        {"Runs", samples::Runs(16000, 3, 600)},
        {"TwoLetters", samples::Random(12000, 4, 2)},
        {"Mixed", samples::Mixed(300000, 5)},
        {"RepeatJustOverTheWindow", overWindow},
    };
}

class BestWriter : public testing::TestWithParam<Sample> {};

TEST_P(BestWriter, RoundTripsAndIsNoLongerThanGreedy) {
    const std::vector<uint8_t>& data = GetParam().data;
    const std::vector<uint8_t> block = CompressBlockBest(data);
    std::vector<uint8_t> out(data.size());
    BlockDecodeResult result;
    ASSERT_TRUE(DecompressBlock(out.data(), static_cast<DWORD>(out.size()), block.data(),
                                static_cast<DWORD>(block.size()), &result));
    EXPECT_EQ(out, data);
    EXPECT_EQ(result.Consumed, block.size());
    EXPECT_LE(block.size(), CompressBlock(data).size());
    EXPECT_EQ(CompressBlockWith(BlockWriter::Best, data), block);
    EXPECT_EQ(CompressBlockWith(BlockWriter::Greedy, data), CompressBlock(data));
}

INSTANTIATE_TEST_SUITE_P(Block, BestWriter, testing::ValuesIn(Samples()),
                         [](const auto& info) { return info.param.name; });

TEST(BestWriter, IsSmallerThanGreedyOnText) {
    // The gain the parse is for: on text, a clear margin over greedy.
    const std::vector<uint8_t> data = samples::Text(200000, 9);
    EXPECT_LT(CompressBlockBest(data).size() * 100, CompressBlock(data).size() * 98);
}

// ---- Every parse of a small input -----------------------------------------

// Every code that can start at pos: bits and data bytes it costs, bytes it
// covers. All distances, not only the nearest.
struct Code {
    uint32_t bits;
    uint32_t dataBytes;
    size_t length;
};

std::vector<Code> CodesAt(const std::vector<uint8_t>& data, size_t pos) {
    std::vector<Code> codes = {{1, 1, 1}};
    for (size_t distance = 1; distance <= std::min<size_t>(pos, BlockWindow); ++distance) {
        size_t repeat = 0;
        while (pos + repeat < data.size() && repeat < LongestMatch &&
               data[pos + repeat - distance] == data[pos + repeat]) {
            ++repeat;
        }
        if (repeat >= ShortMatchLength && distance <= ShortMatchReach) {
            codes.push_back({distance <= NearShortReach ? 3u : 6u, 1, ShortMatchLength});
        }
        uint32_t range = 0;
        while (distance >= DistanceRangeEnd(DistanceRanges[range])) {
            ++range;
        }
        const uint32_t distanceBits =
            2 + range + (range + 1 < DistanceRangeCount ? 1 : 0) + DistanceRanges[range].LowBits;
        for (size_t length = ShortestLongMatch; length <= repeat; ++length) {
            uint32_t l = 0;
            while (length >= LengthCodeEnd(LengthCodes[l])) {
                ++l;
            }
            const bool last = l + 1 == LengthCodeCount;
            const uint32_t lengthBits = l + (last ? 0 : 1) + (last ? 0 : LengthCodes[l].ExtraBits);
            codes.push_back({distanceBits + lengthBits, last ? 2u : 1u, length});
        }
    }
    return codes;
}

// The fewest 8 x data bytes + control bits of any parse from pos on.
uint32_t FewestBits(const std::vector<uint8_t>& data, size_t pos,
                    std::map<size_t, uint32_t>& memo) {
    if (pos == data.size()) {
        return 0;
    }
    if (auto it = memo.find(pos); it != memo.end()) {
        return it->second;
    }
    uint32_t best = UINT32_MAX;
    for (const Code& code : CodesAt(data, pos)) {
        best = std::min(best,
                        8 * code.dataBytes + code.bits + FewestBits(data, pos + code.length, memo));
    }
    return memo[pos] = best;
}

// The fewest block bytes of any parse from pos on, with `used` bits of the
// open control word taken (0: the next bit opens a word), the end marker
// included: data bytes plus four per word opened.
size_t FewestBytes(const std::vector<uint8_t>& data, size_t pos, uint32_t used,
                   std::map<std::pair<size_t, uint32_t>, size_t>& memo) {
    auto cost = [used](uint32_t bits, uint32_t dataBytes) {
        const uint32_t opened = (used + bits + ControlWordBits - 1) / ControlWordBits - (used > 0);
        return dataBytes + ControlWordBytes * opened;
    };
    constexpr uint32_t MarkerBits = 3 + WideShortLowBits;
    if (pos == data.size()) {
        return cost(MarkerBits, 1);
    }
    if (auto it = memo.find({pos, used}); it != memo.end()) {
        return it->second;
    }
    size_t best = SIZE_MAX;
    for (const Code& code : CodesAt(data, pos)) {
        best = std::min(best, cost(code.bits, code.dataBytes) +
                                  FewestBytes(data, pos + code.length,
                                              (used + code.bits) % ControlWordBits, memo));
    }
    return memo[{pos, used}] = best;
}

// 8 x data bytes + control bits of a block's codes before its end marker,
// read from the block.
uint32_t BitsOfBlock(const std::vector<uint8_t>& block) {
    size_t at = 0;
    uint32_t word = 0;
    int left = 0;
    uint32_t bits = 0;
    uint32_t dataBytes = 0;
    auto bit = [&]() {
        if (left == 0) {
            std::memcpy(&word, block.data() + at, 4);
            at += 4;
            left = 32;
        }
        --left;
        ++bits;
        const uint32_t value = word >> 31;
        word <<= 1;
        return value;
    };
    auto field = [&](uint32_t count) {
        uint32_t value = 0;
        while (count-- > 0) {
            value = value << 1 | bit();
        }
        return value;
    };
    auto byte = [&]() {
        ++dataBytes;
        return block[at++];
    };
    for (;;) {
        if (bit()) {
            byte();
        } else if (bit()) {
            if (!bit()) {
                byte();
            } else {
                const uint32_t high = byte();
                if (high == EndMarkerHigh && field(WideShortLowBits) == EndMarkerLow) {
                    return 8 * (dataBytes - 1) + bits - (3 + WideShortLowBits);
                }
            }
        } else {
            uint32_t range = 0;
            while (range + 1 < DistanceRangeCount && !bit()) {
                ++range;
            }
            byte();
            field(DistanceRanges[range].LowBits);
            uint32_t l = 0;
            while (l + 1 < LengthCodeCount && !bit()) {
                ++l;
            }
            if (l + 1 == LengthCodeCount) {
                byte();
            } else {
                field(LengthCodes[l].ExtraBits);
            }
        }
    }
}

TEST(BestWriter, NoParseOfASmallInputIsShorter) {
    // Every parse, at every distance and length: none costs fewer bits than
    // the best writer's, and none gives a block more than 3 bytes shorter
    // (the packing of bits into words, which the writer bounds). Small
    // alphabets make many overlapping repeats.
    std::mt19937 random(17);
    std::vector<std::vector<uint8_t>> inputs = {
        samples::Bytes("abcabcabc"), samples::Bytes("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"),
        samples::Bytes("abababbabababbbab"), samples::Bytes("xyzzyxyzzyzzyxxyzyz")};
    for (int i = 0; i < 150; ++i) {
        const unsigned alphabet = 2 + i % 3;
        const size_t size = 4 + random() % 40;
        inputs.push_back(samples::Random(size, static_cast<unsigned>(random()), alphabet));
    }
    for (const std::vector<uint8_t>& data : inputs) {
        SCOPED_TRACE(std::string(data.begin(), data.end()));
        const std::vector<uint8_t> block = CompressBlockBest(data);
        std::map<size_t, uint32_t> bitMemo;
        EXPECT_EQ(BitsOfBlock(block), FewestBits(data, 0, bitMemo));
        std::map<std::pair<size_t, uint32_t>, size_t> byteMemo;
        const size_t fewest = FewestBytes(data, 0, 0, byteMemo);
        EXPECT_GE(block.size(), fewest);
        EXPECT_LE(block.size(), fewest + 3);
    }
}

} // namespace
