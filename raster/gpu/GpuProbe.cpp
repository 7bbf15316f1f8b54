/*
 * Answers from the recorded outcome once initialisation has been attempted, and otherwise creates
 * a trial device and releases it at once.
 */
#include "raster/gpu/GpuProbe.h"
#include "platform/D3D11.h"
#include "raster/gpu/GpuState.h"

bool GpuUsable()
{
    {
        std::lock_guard<std::mutex> hold(g_gpuLock);
        if (g_gpuInitTried) return g_gpuReady != 0;
    }
    // The lock is free again here, so the trial uses local pointers only and leaves the shared
    // device and flags alone. It does not compile the kernel, so initialisation can still fail
    // after a true answer.
    const D3D_FEATURE_LEVEL wanted = D3D_FEATURE_LEVEL_11_0;
    D3D_FEATURE_LEVEL achieved;
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    const HRESULT result = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &wanted, 1,
                                             D3D11_SDK_VERSION, &device, &achieved, &context);
    if (context) context->Release();
    if (device) device->Release();
    return SUCCEEDED(result) && device != nullptr;
}
