// Bytes per second of DecompressBlock and CompressBlock on the kinds of
// content a package holds.
#include "archive/compress.h"
#include "archive/decompress.h"

#include "tests/unit/archive/sample_data.h"

#include <benchmark/benchmark.h>

namespace {

// Measures the throughput of DecompressBlock and CompressBlock on four kinds of generated content,
// each benchmark registered once per content kind through Contents; the enum's values serve as the
// benchmark arguments.
enum Content { TextContent, RandomContent, RunsContent, MixedContent };

// Each kind uses its own fixed seed, so every run measures the same bytes; MixedContent leaves the
// switch and reaches the final return.
std::vector<uint8_t> Make(Content content, size_t size) {
    switch (content) {
    case TextContent:
        return samples::Text(size, 1);
    case RandomContent:
        return samples::Random(size, 2);
    case RunsContent:
        return samples::Runs(size, 3, 600);
    case MixedContent:
        break;
    }
    return samples::Mixed(size, 4);
}

void BM_DecompressBlock(benchmark::State& state) {
    // The block is compressed once, outside the timed loop, so only decoding 8 MiB into the
    // preallocated out buffer is timed.
    std::vector<uint8_t> data = Make(static_cast<Content>(state.range(0)), 8 << 20);
    std::vector<uint8_t> block = CompressBlock(data);
    std::vector<uint8_t> out(data.size());
    for (auto _ : state) {
        BlockDecodeResult result;
        int done = DecompressBlock(out.data(), static_cast<DWORD>(out.size()), block.data(),
                                   static_cast<DWORD>(block.size()), &result);
        benchmark::DoNotOptimize(done);
        benchmark::ClobberMemory();
    }
    // Throughput counts uncompressed bytes, so decompression and compression rates compare
    // directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_CompressBlock(benchmark::State& state) {
    std::vector<uint8_t> data = Make(static_cast<Content>(state.range(0)), 4 << 20);
    for (auto _ : state) {
        std::vector<uint8_t> block = CompressBlock(data);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void Contents(benchmark::internal::Benchmark* b) {
    b->ArgName("content");
    for (int content : {TextContent, RandomContent, RunsContent, MixedContent}) {
        b->Arg(content);
    }
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_DecompressBlock)->Apply(Contents);
BENCHMARK(BM_CompressBlock)->Apply(Contents);
