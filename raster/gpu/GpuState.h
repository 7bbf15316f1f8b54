// The graphics-card objects, created on first use and shared by every render thread.
#pragma once
#include <mutex>
#include "platform/D3D11.h"

extern ID3D11Device* g_device;
extern ID3D11DeviceContext* g_context;
extern ID3DBlob* g_shaderBlob;
extern ID3D11ComputeShader* g_computeShader;
extern unsigned char g_gpuInitTried;  // initialisation attempted
extern unsigned char g_gpuReady;      // initialisation succeeded
// Held around the initialisation, each whole dispatch and every look at the two flags:
// the immediate context serves one thread at a time.
extern std::mutex g_gpuLock;

template <typename Interface>
void ReleaseAndClear(Interface*& object)
{
    if (object == nullptr) return;
    object->Release();
    object = nullptr;
}
