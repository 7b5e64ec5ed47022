// The FA2 block coder side by side with zlib, LZ4 and zstd, in one process:
// decoding and writing the benchmark corpus (scripts/bench-corpus.sh), and
// the writers on hostile inputs. Prints Google Benchmark's runs, then one
// table of medians: MB/s, each figure as a ratio to zlib and to LZ4, and
// compression ratios.
//
// Usage: fa2_bench CORPUS_DIR [--benchmark_... flags]
#include "archive/compress.h"
#include "archive/decompress.h"
#include "archive/format.h"
#include "archive/package_writer.h"

#include "tests/unit/archive/sample_data.h"

#include <benchmark/benchmark.h>
#include <lz4.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// One benchmark input. Its parts are compressed and decoded one by one and are never joined, and
// size is their total, the byte count that every MB/s figure is based on.
struct Input {
    std::string name;
    std::vector<Bytes> parts; // members of the corpus, or one hostile input
    size_t size = 0;
};

size_t Total(const std::vector<Bytes>& parts) {
    size_t total = 0;
    for (const Bytes& part : parts) {
        total += part.size();
    }
    return total;
}

// Reads every regular file in dir whose name does not start with a dot, each as one whole part.
// Sorting the paths gives every run the same members in the same order.
Input LoadCorpus(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    // main calls this before it registers anything, so an empty folder throws out of main and no
    // benchmark runs.
    if (files.empty()) {
        throw std::runtime_error(dir.string() + ": no corpus files");
    }
    Input corpus{"corpus", {}, 0};
    for (const auto& file : files) {
        std::ifstream stream(file, std::ios::binary);
        // The file's raw bytes, read to the end without any text conversion.
        corpus.parts.emplace_back(std::istreambuf_iterator<char>(stream),
                                  std::istreambuf_iterator<char>());
    }
    corpus.size = Total(corpus.parts);
    return corpus;
}

// Inputs that push a writer's match search to its worst: few symbols, long
// runs, near-periodic data, and data that repeats just beyond the window.
std::vector<Input> HostileInputs() {
    // 2 << 20 is 2,097,152 bytes for each hostile input.
    constexpr size_t size = 2 << 20;
    Bytes nearPeriodic = samples::Periodic(size, std::string(997, 'x'));
    Bytes noise = samples::Random(size, 21);
    for (size_t i = 0; i < size; ++i) {
        // Every byte is rewritten as 'x', or as 'a' to 'c' where the noise byte is a multiple of
        // 4. It is then XORed with (i % 997) * 7 cut to a byte, a mask that repeats every 997
        // bytes: at i = 1000 the mask is 3 * 7 = 21, and at i = 100 it is 700 mod 256 = 188.
        nearPeriodic[i] = static_cast<uint8_t>(noise[i] % 4 == 0 ? 'a' + noise[i] % 3 : 'x') ^
                          static_cast<uint8_t>(i % 997 * 7);
        // Every 101st byte is raw noise, which breaks the 997-byte period at regular spots.
        if (i % 101 == 0) {
            nearPeriodic[i] = noise[i];
        }
    }
    // The pattern is BlockWindow + 1 bytes long. Laid end to end, each byte's previous copy lies
    // BlockWindow + 1 bytes back.
    Bytes pattern = samples::Random(BlockWindow + 1, 22, 4);
    Bytes overWindow;
    while (overWindow.size() < size) {
        overWindow.insert(overWindow.end(), pattern.begin(), pattern.end());
    }
    // The last copy is cut so that the input is exactly size bytes.
    overWindow.resize(size);
    // Each hostile input is a single part, with size set to that part's length.
    std::vector<Input> inputs = {
        {"two symbols", {samples::Random(size, 20, 2)}, size},
        {"long runs", {samples::Runs(size, 23, 4000)}, size},
        {"near-periodic", {nearPeriodic}, size},
        {"over the window", {overWindow}, size},
    };
    return inputs;
}

// ---- Codecs: one whole part in, one whole part out ------------------------

struct Codec {
    // Used in the benchmark names, and by PrintTable to find the "zlib -6" and "LZ4" rows it
    // compares against.
    std::string name;
    std::function<Bytes(const Bytes&)> compress;
    // Decodes into out, sized to the original; false on failure.
    std::function<bool(const Bytes&, Bytes&)> decompress;
};

// Compresses into a buffer of compressBound bytes, which compress2 may fill. It then shrinks the
// buffer to the length compress2 writes back.
Bytes ZlibCompress(const Bytes& data, int level) {
    uLongf length = compressBound(data.size());
    Bytes out(length);
    if (compress2(out.data(), &length, data.data(), data.size(), level) != Z_OK) {
        throw std::runtime_error("zlib compress2 failed");
    }
    out.resize(length);
    return out;
}

std::vector<Codec> Codecs() {
    return {
        {"fa2 greedy", [](const Bytes& data) { return CompressBlock(data); },
         [](const Bytes& block, Bytes& out) {
             // Success is a return value of exactly 1; result is filled but not read here.
             BlockDecodeResult result;
             return DecompressBlock(out.data(), static_cast<DWORD>(out.size()), block.data(),
                                    static_cast<DWORD>(block.size()), &result) == 1;
         }},
        {"fa2 best", [](const Bytes& data) { return CompressBlockBest(data); },
         [](const Bytes& block, Bytes& out) {
             BlockDecodeResult result;
             return DecompressBlock(out.data(), static_cast<DWORD>(out.size()), block.data(),
                                    static_cast<DWORD>(block.size()), &result) == 1;
         }},
        {"zlib -6", [](const Bytes& data) { return ZlibCompress(data, 6); },
         [](const Bytes& block, Bytes& out) {
             // uncompress writes back the decoded length. Comparing it with out.size() also
             // rejects a stream that decodes to fewer bytes than the original.
             uLongf length = out.size();
             return uncompress(out.data(), &length, block.data(), block.size()) == Z_OK &&
                    length == out.size();
         }},
        {"LZ4",
         [](const Bytes& data) {
             // The buffer is sized by LZ4_compressBound, then trimmed to the length
             // LZ4_compress_default returns.
             Bytes out(LZ4_compressBound(static_cast<int>(data.size())));
             int length = LZ4_compress_default(
                 reinterpret_cast<const char*>(data.data()), reinterpret_cast<char*>(out.data()),
                 static_cast<int>(data.size()), static_cast<int>(out.size()));
             out.resize(static_cast<size_t>(length));
             return out;
         },
         [](const Bytes& block, Bytes& out) {
             // LZ4_decompress_safe returns the decoded byte count or a negative number, so only a
             // full-length decode passes.
             return LZ4_decompress_safe(
                        reinterpret_cast<const char*>(block.data()),
                        reinterpret_cast<char*>(out.data()), static_cast<int>(block.size()),
                        static_cast<int>(out.size())) == static_cast<int>(out.size());
         }},
        {"zstd -3",
         [](const Bytes& data) {
             Bytes out(ZSTD_compressBound(data.size()));
             // Level 3. The result is either the compressed length or an error code that
             // ZSTD_isError recognises.
             size_t length = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3);
             if (ZSTD_isError(length)) {
                 throw std::runtime_error("ZSTD_compress failed");
             }
             out.resize(length);
             return out;
         },
         [](const Bytes& block, Bytes& out) {
             // One decoding context, created on the first call and reused by every later zstd
             // decode.
             static ZSTD_DCtx* context = ZSTD_createDCtx();
             return ZSTD_decompressDCtx(context, out.data(), out.size(), block.data(),
                                        block.size()) == out.size();
         }},
    };
}

// ---- Benchmarks -----------------------------------------------------------

void Compress(benchmark::State& state, const Input& input, const Codec& codec) {
    // stored is reset on each iteration, so the ratio reflects one pass over all parts rather than
    // a sum over iterations.
    size_t stored = 0;
    for (auto _ : state) {
        stored = 0;
        for (const Bytes& part : input.parts) {
            Bytes block = codec.compress(part);
            stored += block.size();
            // Keeps the compressed buffer from being discarded as unused.
            benchmark::DoNotOptimize(block.data());
        }
    }
    // Throughput counts uncompressed bytes. With a 10,000,000-byte input and 50 iterations,
    // 500,000,000 bytes are reported.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size));
    // Original size over compressed size: 10,000,000 bytes stored in 4,000,000 give 2.5.
    state.counters["ratio"] = static_cast<double>(input.size) / static_cast<double>(stored);
}

// Every part is compressed before the timed loop and every output is allocated once, so only the
// decoding is timed.
void Decompress(benchmark::State& state, const Input& input, const Codec& codec) {
    std::vector<Bytes> blocks;
    size_t stored = 0;
    for (const Bytes& part : input.parts) {
        blocks.push_back(codec.compress(part));
        stored += blocks.back().size();
    }
    std::vector<Bytes> outs;
    for (const Bytes& part : input.parts) {
        // Each output is sized to its original part, which is the size every Codec::decompress
        // expects.
        outs.emplace_back(part.size());
    }
    for (auto _ : state) {
        for (size_t i = 0; i < blocks.size(); ++i) {
            if (!codec.decompress(blocks[i], outs[i])) {
                state.SkipWithError("decoding failed");
                return;
            }
            // Makes the compiler treat the decoded bytes as written, so the decode cannot be
            // optimised away.
            benchmark::ClobberMemory();
        }
    }
    // After timing, the last decode of each part is compared with the original. A mismatch reports
    // an error instead of figures.
    if (outs != input.parts) {
        state.SkipWithError("decoded bytes differ");
        return;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size));
    state.counters["ratio"] = static_cast<double>(input.size) / static_cast<double>(stored);
}

// A plain copy of every part into buffers allocated in advance, the reference for the decode rows.
// It sets no ratio counter, so its table ratio shows "-".
void Memcpy(benchmark::State& state, const Input& input) {
    std::vector<Bytes> outs;
    for (const Bytes& part : input.parts) {
        outs.emplace_back(part.size());
    }
    for (auto _ : state) {
        for (size_t i = 0; i < outs.size(); ++i) {
            std::memcpy(outs[i].data(), input.parts[i].data(), outs[i].size());
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size));
}

// A whole package of the corpus' members on `threads` workers, timed by the
// wall clock.
void CreatePackage(benchmark::State& state, const Input& input, unsigned threads) {
    std::vector<PackageMemberSource> members;
    for (size_t i = 0; i < input.parts.size(); ++i) {
        PackageMemberSource member;
        // Members are named M0.BIN, M1.BIN and so on, in corpus order.
        member.name = "M" + std::to_string(i) + ".BIN";
        member.data = input.parts[i];
        members.push_back(std::move(member));
    }
    size_t stored = 0;
    for (auto _ : state) {
        // stored keeps the last package's size, so the ratio compares the corpus bytes with the
        // whole package.
        std::vector<uint8_t> package = WritePackage(members, false, BlockWriter::Greedy, threads);
        stored = package.size();
        benchmark::DoNotOptimize(package.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size));
    state.counters["ratio"] = static_cast<double>(input.size) / static_cast<double>(stored);
}

// ---- The table ------------------------------------------------------------

struct Figures {
    // Decimal megabytes: bytes_per_second divided by 1e6.
    double megabytesPerSecond = 0;
    // Stays 0 when the run has no ratio counter.
    double ratio = 0;
};

// Keeps each benchmark's median (or its only run) as Google Benchmark's
// console reporter prints them.
class TableReporter : public benchmark::ConsoleReporter {
  public:
    // Failed runs and aggregates other than the median are dropped. A plain run is stored only
    // until its name's median arrives; after that the median holds and later plain runs are
    // ignored. Without repetitions, the single run's figures stay.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || (run.run_type == Run::RT_Aggregate && !median)) {
                continue;
            }
            const std::string name = run.run_name.function_name;
            if (!median && medians_.count(name)) {
                continue;
            }
            Figures figures;
            // The counter that SetBytesProcessed produces.
            if (auto it = run.counters.find("bytes_per_second"); it != run.counters.end()) {
                figures.megabytesPerSecond = it->second.value / 1e6;
            }
            if (auto it = run.counters.find("ratio"); it != run.counters.end()) {
                figures.ratio = it->second.value;
            }
            if (median) {
                medians_.insert(name);
            }
            // figures_ is sorted by name, so order_ keeps the order in which the runs were
            // reported for the table.
            if (!figures_.count(name)) {
                order_.push_back(name);
            }
            figures_[name] = figures;
        }
        // The console output still appears unchanged.
        ConsoleReporter::ReportRuns(runs);
    }

    // One row per benchmark: "kind/what/input"; the ratios compare with zlib
    // and LZ4 of the same kind on the same input.
    void PrintTable() const {
        std::printf("\n| %-36s | %9s | %7s | %7s | %6s |\n", "benchmark (median)", "MB/s", "x zlib",
                    "x LZ4", "ratio");
        std::printf("|%s|%s|%s|%s|%s|\n", std::string(38, '-').c_str(),
                    std::string(11, '-').c_str(), std::string(9, '-').c_str(),
                    std::string(9, '-').c_str(), std::string(8, '-').c_str());
        for (const std::string& name : order_) {
            const Figures& f = figures_.at(name);
            // For "compress/fa2 best/long runs", kind is "compress" and input is "long runs", so
            // relative("zlib -6") looks up "compress/zlib -6/long runs".
            const std::string kind = name.substr(0, name.find('/'));
            const std::string input = name.substr(name.rfind('/') + 1);
            auto relative = [&](const std::string& codec) {
                auto it = figures_.find(kind + "/" + codec + "/" + input);
                // A missing row gives "-": LZ4 is not registered for the hostile inputs, and the
                // create rows have no zlib or LZ4 counterpart.
                if (it == figures_.end() || it->second.megabytesPerSecond == 0) {
                    return std::string("-");
                }
                char text[32];
                // 500 MB/s against zlib's 250 prints "2.00"; a zlib row compared with itself
                // prints "1.00".
                std::snprintf(text, sizeof text, "%.2f",
                              f.megabytesPerSecond / it->second.megabytesPerSecond);
                return std::string(text);
            };
            char ratio[32] = "-";
            if (f.ratio > 0) {
                std::snprintf(ratio, sizeof ratio, "%.3f", f.ratio);
            }
            PrintRow(name, f, relative("zlib -6"), relative("LZ4"), ratio);
        }
        // These names must match the ones main registers, character for character.
        auto one = figures_.find("create/greedy, 1 thread/corpus");
        auto two = figures_.find("create/greedy, 2 threads/corpus");
        // 40 MB/s on one thread and 70 on two print 1.75.
        if (one != figures_.end() && two != figures_.end() && one->second.megabytesPerSecond > 0) {
            std::printf("\ncreate: 2 threads run %.2f times as fast as 1 (wall clock)\n",
                        two->second.megabytesPerSecond / one->second.megabytesPerSecond);
        }
    }

  private:
    static void PrintRow(const std::string& name, const Figures& f, const std::string& zlib,
                         const std::string& lz4, const char* ratio) {
        std::printf("| %-36s | %9.1f | %7s | %7s | %6s |\n", name.c_str(), f.megabytesPerSecond,
                    zlib.c_str(), lz4.c_str(), ratio);
    }

    // The names in first-reported order.
    std::vector<std::string> order_;
    std::map<std::string, Figures> figures_;
    // Names whose median has been stored, so later plain runs cannot overwrite it.
    std::set<std::string> medians_;
};

} // namespace

int main(int argc, char** argv) {
    // Initialize removes the flags it recognises from argv. Afterwards only the program name and
    // the corpus folder may remain.
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fa2_bench CORPUS_DIR [--benchmark_... flags]\n");
        return 2;
    }
    // Static storage lets the registered lambdas refer to corpus without capturing it. It also
    // keeps the inputs and codecs alive while RunSpecifiedBenchmarks uses the references the
    // lambdas hold.
    static const Input corpus = LoadCorpus(argv[1]);
    static const std::vector<Input> hostile = HostileInputs();
    static const std::vector<Codec> codecs = Codecs();
    std::printf("corpus: %zu files, %zu bytes\n", corpus.parts.size(), corpus.size);

    for (const Codec& codec : codecs) {
        benchmark::RegisterBenchmark(
            ("decode/" + codec.name + "/corpus").c_str(),
            [&codec](benchmark::State& s) { Decompress(s, corpus, codec); });
    }
    benchmark::RegisterBenchmark("decode/memcpy/corpus",
                                 [](benchmark::State& s) { Memcpy(s, corpus); });
    for (const Codec& codec : codecs) {
        benchmark::RegisterBenchmark(("compress/" + codec.name + "/corpus").c_str(),
                                     [&codec](benchmark::State& s) { Compress(s, corpus, codec); });
    }
    for (const Input& input : hostile) {
        for (const Codec& codec : codecs) {
            // Hostile inputs are run only against the fa2 writers and zlib.
            if (codec.name == "fa2 greedy" || codec.name == "fa2 best" || codec.name == "zlib -6") {
                benchmark::RegisterBenchmark(
                    ("compress/" + codec.name + "/" + input.name).c_str(),
                    [&codec, &input](benchmark::State& s) { Compress(s, input, codec); });
            }
        }
    }
    // UseRealTime makes these MB/s figures come from the wall clock, which the two-thread over
    // one-thread line of PrintTable divides.
    for (unsigned threads : {1u, 2u}) {
        benchmark::RegisterBenchmark(
            ("create/greedy, " + std::to_string(threads) + " thread" + (threads > 1 ? "s" : "") +
             "/corpus")
                .c_str(),
            [threads](benchmark::State& s) { CreatePackage(s, corpus, threads); })
            ->UseRealTime();
    }
    // Prints the console output as the runs finish, and the table once they all have.
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable();
    benchmark::Shutdown();
    return 0;
}
