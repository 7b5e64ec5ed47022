#include "tools/fa2/package/progress.h"

#include "tools/fa2/host/host.h"

#include <cstdio>

namespace {

double Mebibytes(uint64_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

} // namespace

Progress::Progress(size_t members, uint64_t bytes)
    : shown_(StderrIsTerminal()), members_(members), bytes_(bytes), start_(MonotonicSeconds()) {}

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
    const double seconds = MonotonicSeconds() - start_;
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
