// The wizard dialog's information text and the enabling of its controls.
#include "common/services.h"

#include <cstdarg>

void SetInfoText(HWND dialog, const char* format, ...) {
    char text[TextBufferSize];
    va_list arguments;
    va_start(arguments, format);
    wvsprintfA(text, format, arguments);
    va_end(arguments);
    SetDlgItemTextA(dialog, InfoText, text);
}

void EnableControl(HWND dialog, int controlId, int enable) {
    EnableWindow(GetDlgItem(dialog, controlId), enable ? TRUE : FALSE);
}
