// The prefix hash the writers' chains use, for every prefix length they
// hash: it reads exactly its prefix, depends on those bytes alone, and on
// each of them.
#include "archive/match_chain.h"

#include "tests/unit/archive/sample_data.h"

#include <gtest/gtest.h>

#include <random>

namespace {

template <size_t L, unsigned B> struct Prefix {
    static constexpr size_t Length = L;
    static size_t Hash(const uint8_t* at) { return matching::PrefixHash<L, B>(at); }
};

template <typename P> class PrefixHashTest : public testing::Test {};

// The greedy writer's 3, 5 and 8 bytes in 16 bits and the best writer's six
// lengths in 15; 1, 2 and 7 bytes for the pieces a prefix is read in.
using Prefixes = testing::Types<Prefix<3, 16>, Prefix<5, 16>, Prefix<8, 16>, Prefix<3, 15>,
                                Prefix<4, 15>, Prefix<6, 15>, Prefix<8, 15>, Prefix<16, 15>,
                                Prefix<32, 15>, Prefix<1, 16>, Prefix<2, 16>, Prefix<7, 16>>;
TYPED_TEST_SUITE(PrefixHashTest, Prefixes);

TYPED_TEST(PrefixHashTest, DependsOnThePrefixAlone) {
    constexpr size_t length = TypeParam::Length;
    std::mt19937 random(static_cast<unsigned>(length));
    for (unsigned trial = 0; trial < 200; ++trial) {
        std::vector<uint8_t> data = samples::Random(length + 16, trial);
        // The prefix alone, exactly sized on the heap: a read past it is
        // caught by the sanitizer.
        const std::vector<uint8_t> alone(data.begin(), data.begin() + length);
        const size_t hash = TypeParam::Hash(data.data());
        EXPECT_EQ(TypeParam::Hash(alone.data()), hash);
        for (size_t i = length; i < data.size(); ++i) {
            data[i] = static_cast<uint8_t>(random());
        }
        EXPECT_EQ(TypeParam::Hash(data.data()), hash);
    }
}

TYPED_TEST(PrefixHashTest, ChangesWithEachByteOfThePrefix) {
    constexpr size_t length = TypeParam::Length;
    constexpr unsigned trials = 32;
    std::mt19937 random(static_cast<unsigned>(length) + 1);
    for (size_t at = 0; at < length; ++at) {
        unsigned same = 0;
        for (unsigned trial = 0; trial < trials; ++trial) {
            std::vector<uint8_t> data = samples::Random(length, trial * 64 + 7);
            const size_t hash = TypeParam::Hash(data.data());
            data[at] ^= static_cast<uint8_t>(1 + random() % 255);
            same += TypeParam::Hash(data.data()) == hash ? 1 : 0;
        }
        // Two different prefixes share a hash about once in 2^15 times.
        EXPECT_LE(same, 1u) << "byte " << at;
    }
}

} // namespace
