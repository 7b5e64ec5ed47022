// Texts on their way to the screen.
#include "common/screen_text.h"

void ToScreenText(const char* text, ScreenText shown) {
    // The text's own bytes without its NUL, which is written here: a text
    // that ends in a lone lead byte must not take the NUL for its trail.
    const int length = lstrlenA(text);
    int units = 0;
    if (length > 0) {
        units = MultiByteToWideChar(ProgramCodePage, 0, text, length, shown, TextBufferSize - 1);
    }
    shown[units] = 0;
}
