#include "commands/CreateNulls.h"

// The null creation is not built yet: the button press changes nothing.
PF_Err CreateNulls(PF_InData*) { return PF_Err_NONE; }
