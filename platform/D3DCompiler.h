// Stand-in for the run-time shader compiler: HLSL compute shaders to the byte code that the
// stand-in's CreateComputeShader accepts (SPIR-V, with the registers of platform/ShaderBindings.h).
#pragma once
#include "platform/D3D11.h"

struct D3D_SHADER_MACRO {
    const char* Name;
    const char* Definition;
};
struct ID3DInclude;

constexpr UINT D3DCOMPILE_SKIP_OPTIMIZATION = 0x4;
constexpr UINT D3DCOMPILE_OPTIMIZATION_LEVEL3 = 0x8000;

// Compiles the source for a compute target (cs_5_0); on failure errorMessages holds the
// compiler's text. Includes are not offered.
HRESULT D3DCompile(const void* sourceData, SIZE_T sourceLength, const char* sourceName,
                   const D3D_SHADER_MACRO* defines, ID3DInclude* include, const char* entryPoint, const char* target,
                   UINT flags1, UINT flags2, ID3DBlob** code, ID3DBlob** errorMessages);
