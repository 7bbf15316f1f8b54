/*
 * Defines the shared card objects, their lock and the two flags; null and 0 mean that nothing has
 * been initialised.
 */
#include "raster/gpu/GpuState.h"

ID3D11Device* g_device = nullptr;
ID3D11DeviceContext* g_context = nullptr;
ID3DBlob* g_shaderBlob = nullptr;
ID3D11ComputeShader* g_computeShader = nullptr;
unsigned char g_gpuInitTried = 0;
unsigned char g_gpuReady = 0;
std::mutex g_gpuLock;
