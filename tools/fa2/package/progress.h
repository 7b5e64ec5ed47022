// Progress of a package being written: members done, bytes and rate, on one
// rewritten line of stderr when stderr is a terminal; silent otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

class Progress {
  public:
    Progress(size_t members, uint64_t bytes);
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    ~Progress();

    // One more member finished, of this many bytes before compression.
    void MemberDone(uint64_t bytes);
    // Ends the line (once); nothing more is shown.
    void Finish();

  private:
    void Show();

    bool shown_;
    size_t members_;
    uint64_t bytes_;
    size_t membersDone_ = 0;
    uint64_t bytesDone_ = 0;
    // Seconds (MonotonicSeconds): <chrono> cannot be compiled with the code
    // page 932 execution charset.
    double start_;
};
