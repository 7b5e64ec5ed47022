// The program's message boxes, received in place of the screen.
#include "tools/fa2/program/program_boxes.h"

#include "common/message_box.h"
#include "tools/fa2/host/program_folder.h"
#include "updater/process_records.h"

namespace {

std::vector<ProgramBox> Shown;

int Collect(HWND /*owner*/, const char* text, const char* caption, UINT /*style*/) {
    Shown.push_back({caption != nullptr ? caption : "", text != nullptr ? text : ""});
    return IDOK;
}

} // namespace

void StartProgramRun() {
    ResetProgramPlatform();
    ResetProcessRecords();
    Shown.clear();
    BoxReceiver = Collect;
}

const std::vector<ProgramBox>& ShownProgramBoxes() {
    return Shown;
}
