// The message boxes that the updater's own code shows while fa2 runs it
// (setup-check, plan, lint): received in place of the screen (BoxReceiver)
// and answered OK, for the command to report.
#pragma once

#include <string>
#include <vector>

struct ProgramBox {
    std::string caption; // code page 932
    std::string text;    // code page 932
};

// Starts a fresh run of program code: the platform (on POSIX no file open,
// no drive mapped) and the program's records as at program start, and no
// box shown yet.
void StartProgramRun();
// The boxes shown since StartProgramRun, in order.
const std::vector<ProgramBox>& ShownProgramBoxes();
