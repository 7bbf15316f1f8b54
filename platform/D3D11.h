// Stand-in for the graphics-card API the compute path is written against. This
// machine has no graphics card: device creation reports that no device exists.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

typedef int32_t HRESULT;
typedef uint32_t UINT;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = (HRESULT)0x80004005;
constexpr HRESULT DXGI_ERROR_UNSUPPORTED = (HRESULT)0x887A0004;

inline bool FAILED(HRESULT hr) { return hr < 0; }
inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }

// Reference-counted objects release themselves.
struct IUnknown {
    virtual UINT Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

struct ID3D11DeviceContext : IUnknown {};
struct ID3D11ComputeShader : IUnknown {};
struct ID3D11Device : IUnknown {};
struct ID3DBlob : IUnknown {
    virtual const void* GetBufferPointer() = 0;
    virtual size_t GetBufferSize() = 0;
};
typedef ID3DBlob ID3D10Blob;

struct IDXGIAdapter;

enum D3D_DRIVER_TYPE : int32_t {
    D3D_DRIVER_TYPE_UNKNOWN = 0,
    D3D_DRIVER_TYPE_HARDWARE = 1,
    D3D_DRIVER_TYPE_REFERENCE = 2,
    D3D_DRIVER_TYPE_NULL = 3,
    D3D_DRIVER_TYPE_SOFTWARE = 4,
    D3D_DRIVER_TYPE_WARP = 5,
};

enum D3D_FEATURE_LEVEL : int32_t {
    D3D_FEATURE_LEVEL_11_0 = 0xb000,
};

constexpr UINT D3D11_SDK_VERSION = 7;

HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, void* software, UINT flags,
                          const D3D_FEATURE_LEVEL* featureLevels, UINT numFeatureLevels, UINT sdkVersion,
                          ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel,
                          ID3D11DeviceContext** immediateContext);

// How often D3D11CreateDevice has been called in this module, so tests can see when the card is probed.
extern std::atomic<int> g_createDeviceCalls;
