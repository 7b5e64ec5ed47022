// MissingKeyQuiet for a span of the program's reads.
#pragma once

#include "common/records.h"

// Sets MissingKeyQuiet for the scope's life and puts back what it was.
class MissingKeyQuietScope {
  public:
    explicit MissingKeyQuietScope(int quiet) : saved_(MissingKeyQuiet) { MissingKeyQuiet = quiet; }
    MissingKeyQuietScope(const MissingKeyQuietScope&) = delete;
    MissingKeyQuietScope& operator=(const MissingKeyQuietScope&) = delete;
    ~MissingKeyQuietScope() { MissingKeyQuiet = saved_; }

  private:
    int saved_;
};
