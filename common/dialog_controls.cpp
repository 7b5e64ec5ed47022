// The wizard dialog's texts (its caption, the information text, a button's
// caption), shown as code page 932 text, and the enabling of its controls.
#include "common/screen_text.h"
#include "common/services.h"

#include <cstdarg>

void SetInfoText(HWND dialog, const char* format, ...) {
    char text[TextBufferSize];
    va_list arguments;
    va_start(arguments, format);
    wvsprintfA(text, format, arguments);
    va_end(arguments);
    SetControlText(dialog, InfoText, text);
}

BOOL SetDialogCaption(HWND dialog, const char* text) {
    ScreenText shown;
    ToScreenText(text, shown);
    return SetWindowTextW(dialog, shown);
}

BOOL SetControlText(HWND dialog, int controlId, const char* text) {
    ScreenText shown;
    ToScreenText(text, shown);
    return SetDlgItemTextW(dialog, controlId, shown);
}

void EnableControl(HWND dialog, int controlId, int enable) {
    EnableWindow(GetDlgItem(dialog, controlId), enable ? TRUE : FALSE);
}
