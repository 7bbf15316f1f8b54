// Our stand-in for the graphics-card API the compute path is written against: the calls
// the effect makes, with reference-counted objects and HRESULT results, carried out on
// whatever Vulkan device the machine has (platform/vulkan/).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

typedef int32_t HRESULT;
typedef uint32_t UINT;
typedef size_t SIZE_T;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_NOTIMPL = (HRESULT)0x80004001;
constexpr HRESULT E_FAIL = (HRESULT)0x80004005;
constexpr HRESULT E_OUTOFMEMORY = (HRESULT)0x8007000E;
constexpr HRESULT E_INVALIDARG = (HRESULT)0x80070057;
constexpr HRESULT DXGI_ERROR_UNSUPPORTED = (HRESULT)0x887A0004;
constexpr HRESULT DXGI_ERROR_DEVICE_REMOVED = (HRESULT)0x887A0005;

inline bool FAILED(HRESULT hr) { return hr < 0; }
inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }

// Every object counts its references and frees itself when the last one is released.
struct IUnknown {
    virtual UINT AddRef() = 0;
    virtual UINT Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

struct ID3DBlob : IUnknown {
    virtual const void* GetBufferPointer() = 0;
    virtual size_t GetBufferSize() = 0;
};
typedef ID3DBlob ID3D10Blob;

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

enum D3D11_USAGE : int32_t {
    D3D11_USAGE_DEFAULT = 0,
    D3D11_USAGE_IMMUTABLE = 1,
    D3D11_USAGE_DYNAMIC = 2,
    D3D11_USAGE_STAGING = 3,
};

enum D3D11_BIND_FLAG : UINT {
    D3D11_BIND_CONSTANT_BUFFER = 0x4,
    D3D11_BIND_SHADER_RESOURCE = 0x8,
    D3D11_BIND_UNORDERED_ACCESS = 0x80,
};

enum D3D11_CPU_ACCESS_FLAG : UINT {
    D3D11_CPU_ACCESS_WRITE = 0x10000,
    D3D11_CPU_ACCESS_READ = 0x20000,
};

enum D3D11_RESOURCE_MISC_FLAG : UINT {
    D3D11_RESOURCE_MISC_BUFFER_STRUCTURED = 0x40,
};

enum DXGI_FORMAT : int32_t {
    DXGI_FORMAT_UNKNOWN = 0,
};

enum D3D11_SRV_DIMENSION : int32_t {
    D3D11_SRV_DIMENSION_UNKNOWN = 0,
    D3D11_SRV_DIMENSION_BUFFER = 1,
};

enum D3D11_UAV_DIMENSION : int32_t {
    D3D11_UAV_DIMENSION_UNKNOWN = 0,
    D3D11_UAV_DIMENSION_BUFFER = 1,
};

enum D3D11_MAP : int32_t {
    D3D11_MAP_READ = 1,
};

struct D3D11_BUFFER_DESC {
    UINT ByteWidth;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
    UINT StructureByteStride;
};

struct D3D11_SUBRESOURCE_DATA {
    const void* pSysMem;
    UINT SysMemPitch;
    UINT SysMemSlicePitch;
};

struct D3D11_BUFFER_SRV {
    UINT FirstElement;
    UINT NumElements;
};

struct D3D11_SHADER_RESOURCE_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_SRV_DIMENSION ViewDimension;
    D3D11_BUFFER_SRV Buffer;
};

struct D3D11_BUFFER_UAV {
    UINT FirstElement;
    UINT NumElements;
    UINT Flags;
};

struct D3D11_UNORDERED_ACCESS_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_UAV_DIMENSION ViewDimension;
    D3D11_BUFFER_UAV Buffer;
};

struct D3D11_MAPPED_SUBRESOURCE {
    void* pData;
    UINT RowPitch;
    UINT DepthPitch;
};

struct ID3D11Resource : IUnknown {};
struct ID3D11Buffer : ID3D11Resource {};
struct ID3D11ShaderResourceView : IUnknown {};
struct ID3D11UnorderedAccessView : IUnknown {};
struct ID3D11ComputeShader : IUnknown {};
struct ID3D11ClassLinkage;
struct ID3D11ClassInstance;
struct IDXGIAdapter;

struct ID3D11Device : IUnknown {
    virtual HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                 ID3D11Buffer** buffer) = 0;
    virtual HRESULT CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                             ID3D11ShaderResourceView** view) = 0;
    virtual HRESULT CreateUnorderedAccessView(ID3D11Resource* resource, const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc,
                                              ID3D11UnorderedAccessView** view) = 0;
    virtual HRESULT CreateComputeShader(const void* byteCode, SIZE_T byteCodeLength, ID3D11ClassLinkage* linkage,
                                        ID3D11ComputeShader** shader) = 0;
};

// Commands run in the order given; Map waits for the work before it.
struct ID3D11DeviceContext : IUnknown {
    virtual void CSSetShader(ID3D11ComputeShader* shader, ID3D11ClassInstance* const* instances,
                             UINT numInstances) = 0;
    virtual void CSSetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* buffers) = 0;
    virtual void CSSetShaderResources(UINT startSlot, UINT numViews, ID3D11ShaderResourceView* const* views) = 0;
    virtual void CSSetUnorderedAccessViews(UINT startSlot, UINT numViews, ID3D11UnorderedAccessView* const* views,
                                           const UINT* initialCounts) = 0;
    virtual void Dispatch(UINT groupsX, UINT groupsY, UINT groupsZ) = 0;
    virtual void CopyResource(ID3D11Resource* destination, ID3D11Resource* source) = 0;
    virtual HRESULT Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP mapType, UINT mapFlags,
                        D3D11_MAPPED_SUBRESOURCE* mapped) = 0;
    virtual void Unmap(ID3D11Resource* resource, UINT subresource) = 0;
};

// Makes a device on the machine's Vulkan device best suited to compute work. It fails with
// DXGI_ERROR_UNSUPPORTED where there is no graphics card that runs 16 x 16 thread groups, and
// where the environment switch MORVIX_PLATFORM_GPU=off hides the card. Devices that run on
// the processor (lavapipe) are offered only with MORVIX_PLATFORM_GPU=any.
HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, void* software, UINT flags,
                          const D3D_FEATURE_LEVEL* featureLevels, UINT numFeatureLevels, UINT sdkVersion,
                          ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel,
                          ID3D11DeviceContext** immediateContext);

// How often D3D11CreateDevice has been called in this module, so tests can see when the card is probed.
extern std::atomic<int> g_createDeviceCalls;
