// The message boxes that the updater's own code shows while fa2 runs it
// (setup-check, plan): collected instead of shown, for the command to
// report.
#pragma once

#include <string>
#include <vector>

struct ProgramBox {
    std::string caption; // code page 932
    std::string text;    // code page 932
};

// Starts a fresh run of program code: no file open, no drive mapped, no box
// shown yet. From now on boxes are answered OK and collected.
void StartProgramRun();
// The boxes shown since StartProgramRun, in order.
const std::vector<ProgramBox>& ShownProgramBoxes();
