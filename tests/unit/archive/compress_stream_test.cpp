// The greedy writer fed through its buffer gives CompressBlock's bytes for
// inputs several times the buffer, whatever lies across the places where the
// buffer moves on.
#include "archive/compress.h"

#include "tests/unit/archive/sample_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>

namespace {

constexpr size_t Mebibyte = size_t{1} << 20;
// What CompressBlockStream reads through at a time.
constexpr size_t Buffer = 2 * Mebibyte;

struct Streamed {
    bool whole = false;
    std::vector<uint8_t> block;
    size_t largestRead = 0;
    size_t largestGiven = 0;
    std::vector<size_t> progress;
};

Streamed Stream(const std::vector<uint8_t>& data, uint64_t giveUpAt = UINT64_MAX) {
    Streamed streamed;
    size_t read = 0;
    streamed.whole = CompressBlockStream(
        data.size(),
        [&](std::span<uint8_t> to) {
            EXPECT_LE(read + to.size(), data.size());
            std::copy_n(data.begin() + static_cast<ptrdiff_t>(read), to.size(), to.begin());
            read += to.size();
            streamed.largestRead = std::max(streamed.largestRead, to.size());
        },
        [&](std::span<const uint8_t> bytes) {
            streamed.block.insert(streamed.block.end(), bytes.begin(), bytes.end());
            streamed.largestGiven = std::max(streamed.largestGiven, bytes.size());
        },
        giveUpAt, [&](size_t bytes) { streamed.progress.push_back(bytes); });
    if (streamed.whole) {
        EXPECT_EQ(read, data.size()) << "every byte read once";
    }
    return streamed;
}

// Four symbols repeating one byte beyond the window: the writer soon keeps
// its 5-byte chain, which then moves with the buffer.
std::vector<uint8_t> FewSymbolsOverTheWindow(size_t size) {
    const std::vector<uint8_t> pattern = samples::Random(8193, 13, 4);
    return samples::Periodic(size, std::string(pattern.begin(), pattern.end()));
}

// Text whose stretches repeat at every distance up to the window's edge, so
// that matches reach back over each place the buffer moves on.
std::vector<uint8_t> RepeatsAtEveryDistance(size_t size) {
    std::vector<uint8_t> data = samples::Text(size, 21);
    for (size_t at = 8192, distance = 1; at + 400 < size;
         at += 5000, distance = distance * 7 % 8192 + 1) {
        std::copy_n(data.begin() + static_cast<ptrdiff_t>(at - distance), 300,
                    data.begin() + static_cast<ptrdiff_t>(at));
    }
    return data;
}

struct Sample {
    const char* name;
    std::vector<uint8_t> data;
};

void PrintTo(const Sample& sample, std::ostream* os) {
    *os << sample.name;
}

std::vector<Sample> Samples() {
    return {
        {"Empty", {}},
        {"Small", samples::Text(5000, 1)},
        {"OneBufferLessOne", samples::Text(Buffer - 1, 2)},
        {"OneBuffer", samples::Text(Buffer, 3)},
        {"OneBufferAndOne", samples::Text(Buffer + 1, 4)},
        {"Text", samples::Text(3 * Buffer + 777, 5)},
        {"Random", samples::Random(2 * Buffer + 5, 6)},
        {"LongRun", std::vector<uint8_t>(3 * Buffer, 'a')},
        {"Runs", samples::Runs(2 * Buffer, 7, 600)},
        {"Mixed", samples::Mixed(3 * Buffer + 3, 8)},
        {"FewSymbols", FewSymbolsOverTheWindow(3 * Buffer)},
        {"RepeatsAtEveryDistance", RepeatsAtEveryDistance(3 * Buffer)},
    };
}

class StreamedWriter : public testing::TestWithParam<Sample> {};

TEST_P(StreamedWriter, GivesTheWholeBlocksBytesThroughBoundedPieces) {
    const std::vector<uint8_t>& data = GetParam().data;
    std::vector<size_t> wholeProgress;
    const std::vector<uint8_t> expected =
        CompressBlock(data, [&](size_t bytes) { wholeProgress.push_back(bytes); });
    const Streamed streamed = Stream(data);
    EXPECT_TRUE(streamed.whole);
    EXPECT_EQ(streamed.block, expected);
    EXPECT_EQ(streamed.progress, wholeProgress);
    EXPECT_LE(streamed.largestRead, Buffer);
    // A buffer of input at worst as literals: 9 bits a byte.
    EXPECT_LE(streamed.largestGiven, Buffer + Buffer / 8 + 16);
}

INSTANTIATE_TEST_SUITE_P(Block, StreamedWriter, testing::ValuesIn(Samples()),
                         [](const auto& info) { return info.param.name; });

// Giving up once the block reaches giveUpAt: at its very length, not a byte
// later; what was given by then is the block's start.
TEST(CompressBlockStream, GivesUpOnceTheBlockReachesTheLimit) {
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    };
    const Case cases[] = {
        {"random, larger than the buffer", samples::Random(3 * Buffer, 9)},
        {"text, larger than the buffer", samples::Text(3 * Buffer, 10)},
        {"random, within the buffer", samples::Random(5000, 11)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> block = CompressBlock(c.data);
        const Streamed atLength = Stream(c.data, block.size());
        EXPECT_FALSE(atLength.whole);
        EXPECT_LT(atLength.block.size(), block.size());
        EXPECT_TRUE(std::equal(atLength.block.begin(), atLength.block.end(), block.begin()));
        const Streamed pastLength = Stream(c.data, block.size() + 1);
        EXPECT_TRUE(pastLength.whole);
        EXPECT_EQ(pastLength.block, block);
    }
    // Random data grows: a limit of its own size is reached before its end.
    const std::vector<uint8_t> random = samples::Random(3 * Buffer, 12);
    const Streamed plain = Stream(random, random.size());
    EXPECT_FALSE(plain.whole);
    EXPECT_LT(std::accumulate(plain.progress.begin(), plain.progress.end(), size_t{0}),
              random.size());
}

// A failed read ends the writer with the reader's error.
TEST(CompressBlockStream, PassesOnWhatTheInputThrows) {
    size_t reads = 0;
    EXPECT_THROW(CompressBlockStream(
                     3 * Buffer,
                     [&](std::span<uint8_t> to) {
                         if (++reads == 2) {
                             throw std::runtime_error("unreadable");
                         }
                         std::fill(to.begin(), to.end(), uint8_t{'x'});
                     },
                     [](std::span<const uint8_t>) {}),
                 std::runtime_error);
    EXPECT_EQ(reads, 2u);
}

} // namespace
