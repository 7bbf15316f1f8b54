/*
 * Counts every attempt to create a device, then refuses it with DXGI_ERROR_UNSUPPORTED, first
 * clearing whichever outputs the caller passed so that none keeps a stale value.
 */
#include "platform/D3D11.h"

std::atomic<int> g_createDeviceCalls{0};

HRESULT D3D11CreateDevice(IDXGIAdapter*, D3D_DRIVER_TYPE, void*, UINT, const D3D_FEATURE_LEVEL*, UINT, UINT,
                          ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel,
                          ID3D11DeviceContext** immediateContext)
{
    ++g_createDeviceCalls;
    if (device) *device = nullptr;
    if (immediateContext) *immediateContext = nullptr;
    if (featureLevel) *featureLevel = (D3D_FEATURE_LEVEL)0;
    return DXGI_ERROR_UNSUPPORTED;
}
