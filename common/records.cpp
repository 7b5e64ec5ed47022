#include "common/records.h"

char WindowTitle[TextBufferSize] = "UPDATE";
HWND WizardWindow = nullptr;
PathBuffer UpdateIniPath;
PathBuffer SetupIniPath;
InstallRecordFields InstallRecord;
int MissingKeyQuiet = 0;
