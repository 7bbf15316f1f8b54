#include "host/Commands.h"
#include "raster/gpu/GpuState.h"

// The graphics-card objects are the only process-wide resources; clearing the flags
// lets a later global set-up in the same process start the card afresh.
PF_Err GlobalSetdown()
{
    std::lock_guard<std::mutex> hold(g_gpuLock);
    ReleaseAndClear(g_computeShader);
    ReleaseAndClear(g_shaderBlob);
    ReleaseAndClear(g_context);
    ReleaseAndClear(g_device);
    g_gpuInitTried = 0;
    g_gpuReady = 0;
    return PF_Err_NONE;
}
