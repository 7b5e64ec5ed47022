// The wizard's process-wide state, apart from its window and behaviour, so
// that the hosts which reset the program's records need not link the wizard.
#include "updater/wizard.h"

int32_t WizardStep;
uint32_t WizardBusy;
