#include "common/records.h"

// InitialWindowTitle of messages.h, which an array cannot be initialised from.
char WindowTitle[TextBufferSize] = "UPDATE";
HWND WizardWindow = nullptr;
PathBuffer UpdateIniPath;
PathBuffer SetupIniPath;
InstallRecordFields InstallRecord;
int MissingKeyQuiet = 0;
