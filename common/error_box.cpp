// The update error box.
#include "common/services.h"

int ShowUpdateError(const char* text) {
    return ShowMessageBox(WizardWindow, text, WindowTitle, MB_ICONERROR);
}
