/*
 * On POSIX, collects the program code's message boxes through a Surroundings object that
 * StartProgramRun installs, answering each one OK. ResetProcess runs before the collection is
 * cleared, so each run starts fresh.
 */
#include "tools/fa2/program_boxes.h"

#include "platform/posix/host.h"

namespace {

class CollectedBoxes : public posix::Surroundings {
  public:
    int AnswerMessageBox(HWND /*owner*/, const char* text, const char* caption,
                         UINT /*style*/) override {
        shown.push_back({caption, text});
        return IDOK;
    }
    std::vector<ProgramBox> shown;
};

CollectedBoxes Boxes;

} // namespace

void StartProgramRun() {
    posix::ResetProcess();
    Boxes.shown.clear();
    posix::SetSurroundings(&Boxes);
}

const std::vector<ProgramBox>& ShownProgramBoxes() {
    return Boxes.shown;
}
