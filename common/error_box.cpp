// The update error box.
#include "common/services.h"

int ShowUpdateError(const char* text) {
    return MessageBoxA(WizardWindow, text, WindowTitle, MB_ICONERROR);
}
