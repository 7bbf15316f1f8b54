#include "ui/HandleEvent.h"

// The control editors are not built yet: every event is left to the host.
PF_Err HandleEvent(PF_InData*, PF_OutData*, PF_ParamDef*[], PF_LayerDef*, PF_EventExtra*) { return PF_Err_NONE; }
