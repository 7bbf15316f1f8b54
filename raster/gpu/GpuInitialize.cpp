/*
 * Creates the device, its immediate context, the compiled kernel and the compute shader in the
 * shared globals. Each stage needs the one before it; a failure logs the result code or compiler
 * text, releases what had been made and leaves the ready flag at 0. GpuInitialize takes the lock
 * and then calls GpuInitializeFrom, which relies on its caller to hold it.
 */
#include "raster/gpu/GpuInitialize.h"
#include "platform/D3DCompiler.h"
#include "raster/gpu/GpuLog.h"
#include "raster/gpu/GpuState.h"
#include "raster/gpu/MorvixKernelSource.h"  // generated at build time from MorvixKernel.hlsl

const char* KernelSource() { return MORVIX_KERNEL_SOURCE; }
// MORVIX_KERNEL_SOURCE has to be an array here; for a pointer, sizeof would give the size of the
// pointer.
size_t KernelSourceLength() { return sizeof MORVIX_KERNEL_SOURCE; }

bool GpuInitializeFrom(const char* source, size_t length)
{
    if (g_gpuInitTried) return g_gpuReady != 0;
    // Set before any work, so a failure also counts as an attempt and later frames do not pay for
    // device creation again.
    g_gpuInitTried = 1;
    g_gpuReady = 0;

    // The only level offered, so success means the device supports the cs_5_0 profile compiled
    // below.
    const D3D_FEATURE_LEVEL wanted = D3D_FEATURE_LEVEL_11_0;
    D3D_FEATURE_LEVEL achieved;
    HRESULT result = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &wanted, 1, D3D11_SDK_VERSION,
                                       &g_device, &achieved, &g_context);
    if (FAILED(result) || g_device == nullptr) {
        GpuLog("[Morvix GPU] Failed to create D3D11 device: 0x%08X\n", (unsigned)result);
        ReleaseAndClear(g_context);
        ReleaseAndClear(g_device);
        return false;
    }

    ID3DBlob* errors = nullptr;
    result = D3DCompile(source, length, "MorvixKernel.hlsl", nullptr, nullptr, "CSMain", "cs_5_0",
                        D3DCOMPILE_OPTIMIZATION_LEVEL3, 0, &g_shaderBlob, &errors);
    if (FAILED(result)) {
        if (errors) {
            GpuLog("[Morvix GPU] HLSL compile error: %.*s\n", (int)errors->GetBufferSize(),
                   static_cast<const char*>(errors->GetBufferPointer()));
            errors->Release();
        }
        ReleaseAndClear(g_shaderBlob);
        ReleaseAndClear(g_context);
        ReleaseAndClear(g_device);
        return false;
    }
    if (errors) errors->Release();  // warnings only

    result = g_device->CreateComputeShader(g_shaderBlob->GetBufferPointer(), g_shaderBlob->GetBufferSize(), nullptr,
                                           &g_computeShader);
    if (FAILED(result)) {
        GpuLog("[Morvix GPU] Failed to create compute shader: 0x%08X\n", (unsigned)result);
        ReleaseAndClear(g_shaderBlob);
        ReleaseAndClear(g_context);
        ReleaseAndClear(g_device);
        return false;
    }
    // Set last, so a ready flag of 1 implies that the device, context, byte code and shader all
    // exist.
    g_gpuReady = 1;
    GpuLog("[Morvix GPU] DirectCompute initialized\n");
    return true;
}

bool GpuInitialize()
{
    std::lock_guard<std::mutex> hold(g_gpuLock);
    return GpuInitializeFrom(KernelSource(), KernelSourceLength());
}
