/*
 * Reports a package write's progress on one stderr line, rewritten in place with a carriage
 * return, and only when stderr is a terminal. Workers call BytesDone and MemberDone concurrently,
 * and both go through Show, which only one thread at a time may run. Finish, which the destructor
 * also runs, ends the line.
 */
#include "tools/fa2/package/progress.h"

#include "tools/fa2/host/host.h"

#include <cstdio>

namespace {

constexpr double ShowEvery = 0.1; // seconds

double Mebibytes(uint64_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

} // namespace

Progress::Progress(size_t members, uint64_t bytes)
    : shown_(StderrIsTerminal()), members_(members), bytes_(bytes), start_(MonotonicSeconds()) {}

Progress::~Progress() {
    Finish();
}

void Progress::BytesDone(uint64_t bytes) {
    bytesDone_ += bytes;
    Show(false);
}

void Progress::MemberDone() {
    ++membersDone_;
    Show(true);
}

void Progress::Show(bool force) {
    if (!shown_ || showing_.test_and_set()) {
        return;
    }
    const double now = MonotonicSeconds();
    if (force || now - lastShown_ >= ShowEvery) {
        lastShown_ = now;
        const double seconds = now - start_;
        const uint64_t done = bytesDone_;
        const double rate = seconds > 0 ? Mebibytes(done) / seconds : 0;
        std::fprintf(stderr, "\rfa2: %zu/%zu members, %.1f/%.1f MiB, %.1f MiB/s ",
                     membersDone_.load(), members_, Mebibytes(done), Mebibytes(bytes_), rate);
        std::fflush(stderr);
    }
    showing_.clear();
}

void Progress::Finish() {
    // exchange lets only the first Finish act. The newline is written only once a member is done,
    // since each MemberDone asks for a forced draw.
    if (shown_.exchange(false) && membersDone_ != 0) {
        std::fputc('\n', stderr);
    }
}
