// Progress of a package being written: members done, bytes gone through and
// the rate, on one rewritten line of stderr when stderr is a terminal;
// silent otherwise.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class Progress {
  public:
    Progress(size_t members, uint64_t bytes);
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    ~Progress();

    // More bytes of the members gone through (compressed, or taken as they
    // are): from any worker, several at the same time; the line is
    // rewritten at most ten times a second.
    void BytesDone(uint64_t bytes);
    // One more member written.
    void MemberDone();
    // Ends the line (once); nothing more is shown.
    void Finish();

  private:
    // Rewrites the line unless another thread is at it or, unless forced,
    // it was rewritten less than a tenth of a second ago.
    void Show(bool force);

    std::atomic<bool> shown_;
    size_t members_;
    uint64_t bytes_;
    std::atomic<size_t> membersDone_{0};
    std::atomic<uint64_t> bytesDone_{0};
    std::atomic_flag showing_ = ATOMIC_FLAG_INIT;
    // Seconds (MonotonicSeconds): <chrono> cannot be compiled with the code
    // page 932 execution charset.
    double start_;
    double lastShown_ = 0; // while showing_ is held
};
