// What the fuzz targets share: a scratch folder for the files they hand to
// the readers, and the check that turns a broken promise into a finding.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>

namespace fuzz {

// A broken promise is a finding: says which, then stops where the fuzzer
// keeps the input.
inline void Require(bool holds, const char* promise) {
    if (!holds) {
        std::fprintf(stderr, "fuzz finding: %s\n", promise);
        __builtin_trap();
    }
}

// A fresh host folder for this process, removed at exit.
inline const std::filesystem::path& ScratchFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "fa2-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("fa2 fuzz: cannot create a scratch folder");
            std::abort();
        }
        return std::filesystem::path(pattern);
    }();
    // Registered once the path exists, so that it runs before the path's
    // own destruction (exit runs both in reverse order).
    static const bool removedAtExit = std::atexit([] {
                                          std::error_code ignored;
                                          std::filesystem::remove_all(folder, ignored);
                                      }) == 0;
    (void)removedAtExit;
    return folder;
}

// Empties a folder below the scratch folder (made when missing).
inline std::filesystem::path FreshFolder(const std::string& name) {
    const std::filesystem::path folder = ScratchFolder() / name;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);
    return folder;
}

inline void WriteFile(const std::filesystem::path& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Require(static_cast<bool>(out), "the scratch file can be written");
}

// Output of the tool code under test goes nowhere (the fuzzer's own reports
// use stdio), unless FA2_FUZZ_VERBOSE is set.
inline void SilenceStreams() {
    if (std::getenv("FA2_FUZZ_VERBOSE") == nullptr) {
        std::cout.rdbuf(nullptr);
        std::cerr.rdbuf(nullptr);
    }
}

} // namespace fuzz
