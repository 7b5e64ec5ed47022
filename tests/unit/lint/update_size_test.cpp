// How large an update fa2 lets through, on sizes given as data: what the
// program holds of a package, lint's finding above the safe size and beyond
// the largest, and build's refusal; no test writes gigabytes.
#include "tools/fa2/lint/checks.h"
#include "tools/fa2/package/update_size.h"

#include "archive/package_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

PackageEntry Entry(const char* name, uint32_t size, uint32_t storedSize, bool compressed) {
    PackageEntry entry{};
    std::strncpy(entry.Name, name, sizeof entry.Name - 1);
    entry.EntryFlags = compressed ? MemberCompressed : 0;
    entry.Size = size;
    entry.StoredSize = storedSize;
    return entry;
}

PackageMemberSource Source(const std::string& name, size_t size, char fill, bool compress) {
    PackageMemberSource member;
    member.name = name;
    member.data.assign(size, static_cast<uint8_t>(fill));
    member.compress = compress;
    return member;
}

UpdateModel ModelHolding(uint64_t packageBytes, uint64_t largestDecoded) {
    UpdateModel model;
    model.packageLabel = "pkg.fa2";
    model.hasPackage = true;
    model.size = {packageBytes, largestDecoded, "MOVIE.DAT"};
    return model;
}

TEST(UpdateSizeTest, HoldsThePackageAndTheLargestCompressedMemberDecoded) {
    // A stored member is written from the image: its size counts only in the
    // package. Of the compressed ones, only the largest is held decoded.
    const std::vector<PackageEntry> entries = {
        Entry("UPDATE.INI", 300, 200, true),
        Entry("MOVIE.PAK", 900'000'000, 900'000'000, false),
        Entry("SCRIPT1.DAT", 400'000'000, 20'000'000, true),
        Entry("SCRIPT2.DAT", 300'000'000, 15'000'000, true),
    };
    const UpdateSize size = SizeOfUpdate(935'000'512, entries);
    EXPECT_EQ(size.packageBytes, 935'000'512u);
    EXPECT_EQ(size.largestDecoded, 400'000'000u);
    EXPECT_EQ(size.largestLabel, "SCRIPT1.DAT");
    EXPECT_EQ(size.Held(), 1'335'000'512u);

    const UpdateSize stored = SizeOfUpdate(1000, {&entries[1], 1});
    EXPECT_EQ(stored.largestDecoded, 0u);
    EXPECT_EQ(stored.Held(), 1000u);
}

TEST(UpdateSizeTest, ReadsAPackagesDirectoryAsTheProgramDoes) {
    // A package written here, its entry then made to claim a larger member:
    // the sizes come from the directory, not from decoding the members.
    std::vector<uint8_t> package =
        WritePackage({Source("UPDATE.INI", 40, 'u', true), Source("BIG.DAT", 5000, 'b', true),
                      Source("RAW.PAK", 3000, 'r', false)},
                     true);
    UpdateSize size = SizeOfPackage(package);
    EXPECT_EQ(size.packageBytes, package.size());
    EXPECT_EQ(size.largestDecoded, 5000u);
    EXPECT_EQ(size.largestLabel, "BIG.DAT");

    PackageHeader header;
    std::memcpy(&header, package.data(), sizeof header);
    PackageEntry big;
    const size_t at = header.DirectoryOffset + sizeof(PackageEntry);
    std::memcpy(&big, package.data() + at, sizeof big);
    big.Size = static_cast<uint32_t>(LargestUpdateBytes);
    std::memcpy(package.data() + at, &big, sizeof big);
    size = SizeOfPackage(package);
    EXPECT_EQ(size.Held(), LargestUpdateBytes + package.size());
    EXPECT_NE(UpdateSizeRefusal(size), "");

    // Bytes that are no package count as they are.
    const std::vector<uint8_t> junk(64, 0xEE);
    EXPECT_EQ(SizeOfPackage(junk).Held(), 64u);
}

TEST(UpdateSizeTest, BuildRefusesOnlyBeyondTheLargestAndSaysWhy) {
    const UpdateSize within{LargestUpdateBytes - 100, 100, "MOVIE.DAT"};
    EXPECT_EQ(UpdateSizeRefusal(within), "");

    const UpdateSize beyond{LargestUpdateBytes - 100, 101, "MOVIE.DAT"};
    const std::string refusal = UpdateSizeRefusal(beyond);
    const std::string held = std::to_string(LargestUpdateBytes + 1);
    const std::string package = std::to_string(LargestUpdateBytes - 100);
    EXPECT_NE(refusal.find("holds " + held + " bytes"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("package's " + package + " bytes"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("MOVIE.DAT, decoded (101 bytes)"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find(std::to_string(LargestUpdateBytes) + " bytes"), std::string::npos)
        << refusal;
    EXPECT_NE(refusal.find("nothing written"), std::string::npos) << refusal;
}

TEST(UpdateSizeTest, LintWarnsAboveTheSafeSizeAndFailsBeyondTheLargest) {
    EXPECT_TRUE(CheckUpdateSize(ModelHolding(SafeUpdateBytes, 0)).empty());

    const std::vector<LintFinding> above = CheckUpdateSize(ModelHolding(SafeUpdateBytes, 1));
    ASSERT_EQ(above.size(), 1u);
    EXPECT_FALSE(above[0].error);
    EXPECT_EQ(above[0].file, "pkg.fa2");
    EXPECT_EQ(above[0].key, "size");
    EXPECT_NE(above[0].problem.find("holds " + std::to_string(SafeUpdateBytes + 1) + " bytes"),
              std::string::npos)
        << above[0].problem;
    EXPECT_NE(above[0].problem.find("above the safe " + std::to_string(SafeUpdateBytes) + " bytes"),
              std::string::npos)
        << above[0].problem;

    const std::vector<LintFinding> beyond =
        CheckUpdateSize(ModelHolding(LargestUpdateBytes / 2, LargestUpdateBytes / 2 + 1));
    ASSERT_EQ(beyond.size(), 1u);
    EXPECT_TRUE(beyond[0].error);
    EXPECT_NE(beyond[0].problem.find("beyond the " + std::to_string(LargestUpdateBytes) + " bytes"),
              std::string::npos)
        << beyond[0].problem;

    // Without a package (a lone UPDATE.INI) there is nothing to weigh.
    UpdateModel lone = ModelHolding(LargestUpdateBytes * 2, 0);
    lone.hasPackage = false;
    EXPECT_TRUE(CheckUpdateSize(lone).empty());
}

} // namespace
