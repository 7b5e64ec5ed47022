/*
 * Reports progress through a count of members and bytes as one line on stderr that is redrawn in
 * place, but only when stderr is a terminal. MemberDone adds to the counts and redraws the line.
 * Finish ends the line once and turns drawing off, so the destructor's call after an explicit
 * Finish prints nothing more.
 */
#include "tools/fa2/progress.h"

#include <cstdio>
#include <unistd.h>

namespace {

double Mebibytes(uint64_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

timespec Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

} // namespace

Progress::Progress(size_t members, uint64_t bytes)
    : shown_(isatty(STDERR_FILENO) == 1), members_(members), bytes_(bytes), start_(Now()) {}

Progress::~Progress() {
    Finish();
}

void Progress::MemberDone(uint64_t bytes) {
    ++membersDone_;
    bytesDone_ += bytes;
    Show();
}

void Progress::Show() {
    if (!shown_) {
        return;
    }
    const timespec now = Now();
    // Monotonic seconds since construction; a negative nanosecond difference is offset by the
    // whole-second difference.
    const double seconds = static_cast<double>(now.tv_sec - start_.tv_sec) +
                           static_cast<double>(now.tv_nsec - start_.tv_nsec) / 1e9;
    // The rate stays 0 until some time has passed, which avoids a division by zero.
    const double rate = seconds > 0 ? Mebibytes(bytesDone_) / seconds : 0;
    std::fprintf(stderr, "\rfa2: %zu/%zu members, %.1f/%.1f MiB, %.1f MiB/s ", membersDone_,
                 members_, Mebibytes(bytesDone_), Mebibytes(bytes_), rate);
    std::fflush(stderr);
}

void Progress::Finish() {
    if (shown_ && membersDone_ != 0) {
        std::fputc('\n', stderr);
    }
    shown_ = false;
}
