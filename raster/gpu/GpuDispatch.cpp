/*
 * Runs one compute pass from start to finish: it takes the shared lock, initialises the card if
 * needed, builds the frame's buffers and views, dispatches the kernel, copies its output to a
 * staging buffer and maps that for reading. The device, context and shader are process-wide, so
 * the lock stays held from the ready test until the function returns. A local holder owns the
 * frame's objects, so a return at any step releases whatever had been made by then. The
 * destination is written only after mapping has succeeded, so a false result leaves it untouched.
 */
#include "raster/gpu/GpuDispatch.h"
#include <array>
#include <chrono>
#include <climits>
#include <cstring>
#include "raster/gpu/GpuInitialize.h"
#include "raster/gpu/GpuLog.h"
#include "raster/gpu/GpuState.h"

namespace {

// The ten objects of one dispatch, released together on every path.
struct FrameObjects {
    ID3D11Buffer* constants = nullptr;
    ID3D11Buffer* particles = nullptr;
    ID3D11ShaderResourceView* particleView = nullptr;
    ID3D11Buffer* offsets = nullptr;
    ID3D11ShaderResourceView* offsetView = nullptr;
    ID3D11Buffer* indices = nullptr;
    ID3D11ShaderResourceView* indexView = nullptr;
    ID3D11Buffer* output = nullptr;
    ID3D11UnorderedAccessView* outputView = nullptr;
    ID3D11Buffer* readBack = nullptr;
    ~FrameObjects()
    {
        // Reverse order of creation, views before their buffers. The pointers start null and
        // ReleaseAndClear skips null, so a frame that failed halfway is released by the same code
        // as a complete one.
        ReleaseAndClear(readBack);
        ReleaseAndClear(outputView);
        ReleaseAndClear(output);
        ReleaseAndClear(indexView);
        ReleaseAndClear(indices);
        ReleaseAndClear(offsetView);
        ReleaseAndClear(offsets);
        ReleaseAndClear(particleView);
        ReleaseAndClear(particles);
        ReleaseAndClear(constants);
    }
};

// An immutable structured buffer of count elements and its view of all of them.
HRESULT MakeStructured(const void* data, size_t count, UINT stride, ID3D11Buffer** buffer,
                       ID3D11ShaderResourceView** view)
{
    // Dividing first avoids a wrapped product: with a stride of 4 the largest accepted count is
    // 1073741823, whose byte size still fits a UINT. The stride must not be 0.
    if (count > UINT_MAX / stride) return E_OUTOFMEMORY;
    const D3D11_BUFFER_DESC desc{(UINT)(count * stride), D3D11_USAGE_IMMUTABLE, D3D11_BIND_SHADER_RESOURCE, 0,
                                 D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, stride};
    // An immutable buffer takes its contents at creation and cannot be filled later, so data must
    // already hold count * stride bytes.
    const D3D11_SUBRESOURCE_DATA initial{data, 0, 0};
    HRESULT result = g_device->CreateBuffer(&desc, &initial, buffer);
    if (FAILED(result)) return result;
    D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc{};
    // A structured view has no typed format; the element size comes from the buffer's stride, and
    // the range below is counted in elements, not bytes.
    viewDesc.Format = DXGI_FORMAT_UNKNOWN;
    viewDesc.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
    viewDesc.Buffer = D3D11_BUFFER_SRV{0, (UINT)count};
    return g_device->CreateShaderResourceView(*buffer, &viewDesc, view);
}

HRESULT MakeFrameObjects(const RenderParamsCB& constants, const std::vector<Particle>& particles,
                         const int32_t* tileOffsets, const int32_t* tileIndices, size_t indexCount, FrameObjects* o)
{
    const D3D11_BUFFER_DESC constantDesc{sizeof(RenderParamsCB), D3D11_USAGE_IMMUTABLE, D3D11_BIND_CONSTANT_BUFFER,
                                         0, 0, 0};
    const D3D11_SUBRESOURCE_DATA constantData{&constants, 0, 0};
    HRESULT result = g_device->CreateBuffer(&constantDesc, &constantData, &o->constants);
    if (FAILED(result)) return result;

    const Particle none{};  // the kernel needs a buffer even for an empty frame
    result = MakeStructured(particles.empty() ? &none : particles.data(), particles.empty() ? 1 : particles.size(),
                            sizeof(Particle), &o->particles, &o->particleView);
    if (FAILED(result)) return result;

    const int32_t zero = 0;
    const bool tiled = tileOffsets != nullptr && constants.g_useTiles == 1;
    // One entry more than there are tiles, so that the end of the last tile's list is also stored:
    // 1920 x 1080 with 32-pixel tiles gives 60 x 34 tiles and 2041 offsets. Without tiles a single
    // zero keeps the buffer creatable.
    const size_t offsetCount = tiled ? (size_t)constants.g_tilesX * (size_t)constants.g_tilesY + 1 : 1;
    result = MakeStructured(tiled ? tileOffsets : &zero, offsetCount, sizeof(int32_t), &o->offsets, &o->offsetView);
    if (FAILED(result)) return result;
    const bool listed = tileIndices != nullptr && indexCount >= 1;
    result = MakeStructured(listed ? tileIndices : &zero, listed ? indexCount : 1, sizeof(int32_t), &o->indices,
                            &o->indexView);
    if (FAILED(result)) return result;

    const size_t pixels = (size_t)constants.g_width * (size_t)constants.g_height;
    // A negative side becomes a huge value in the product above, so the signs are tested before
    // the product is used. At 16 bytes a pixel the limit is 268435455 pixels, which keeps the byte
    // count below within a UINT.
    if (constants.g_width <= 0 || constants.g_height <= 0 || pixels > UINT_MAX / 16) return E_INVALIDARG;
    const UINT bytes = (UINT)(pixels * 16);
    const D3D11_BUFFER_DESC outputDesc{bytes, D3D11_USAGE_DEFAULT, D3D11_BIND_UNORDERED_ACCESS, 0,
                                       D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, 16};
    result = g_device->CreateBuffer(&outputDesc, nullptr, &o->output);
    if (FAILED(result)) return result;
    D3D11_UNORDERED_ACCESS_VIEW_DESC viewDesc{};
    viewDesc.Format = DXGI_FORMAT_UNKNOWN;
    viewDesc.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
    viewDesc.Buffer = D3D11_BUFFER_UAV{0, (UINT)pixels, 0};
    result = g_device->CreateUnorderedAccessView(o->output, &viewDesc, &o->outputView);
    if (FAILED(result)) return result;
    // The output buffer has default usage and is not readable by the processor, so a staging
    // buffer of the same byte size, as CopyResource requires, receives its contents.
    const D3D11_BUFFER_DESC readBackDesc{bytes, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0};
    return g_device->CreateBuffer(&readBackDesc, nullptr, &o->readBack);
}

void RunKernel(const RenderParamsCB& constants, FrameObjects& o)
{
    // The array order fixes the registers: particles in t0, tile offsets in t1, tile indices in
    // t2.
    ID3D11ShaderResourceView* views[3] = {o.particleView, o.offsetView, o.indexView};
    ID3D11ShaderResourceView* noViews[3] = {nullptr, nullptr, nullptr};
    ID3D11UnorderedAccessView* noOutput = nullptr;
    g_context->CSSetShader(g_computeShader, nullptr, 0);
    g_context->CSSetConstantBuffers(0, 1, &o.constants);
    g_context->CSSetShaderResources(0, 3, views);
    g_context->CSSetUnorderedAccessViews(0, 1, &o.outputView, nullptr);
    // Rounds up so that a partly filled group still covers the edge: a width of 1920 gives 120
    // groups, 1921 gives 121. Threads of the last groups can therefore lie outside the image.
    g_context->Dispatch((UINT)(constants.g_width + GPU_GROUP_SIZE - 1) / GPU_GROUP_SIZE,
                        (UINT)(constants.g_height + GPU_GROUP_SIZE - 1) / GPU_GROUP_SIZE, 1);
    // The shared context would otherwise keep the views bound, and so alive, after the frame's own
    // references are released. Unbinding the output also ends its use as a kernel target before it
    // becomes a copy source.
    g_context->CSSetUnorderedAccessViews(0, 1, &noOutput, nullptr);
    g_context->CSSetShaderResources(0, 3, noViews);
    g_context->CopyResource(o.readBack, o.output);
}

void CopyRows(const D3D11_MAPPED_SUBRESOURCE& mapped, const RenderParamsCB& constants, void* destination,
              size_t destinationRowBytes)
{
    const size_t rowBytes = (size_t)constants.g_width * 16;
    const char* from = static_cast<const char*>(mapped.pData);
    char* to = static_cast<char*>(destination);
    // The mapped rows are packed at 16 bytes a pixel. If the destination is packed too, one copy
    // moves the whole image; otherwise each row is copied alone and the gap bytes after it are
    // left as they were.
    if (destinationRowBytes == rowBytes) {
        std::memcpy(to, from, rowBytes * (size_t)constants.g_height);
        return;
    }
    for (int32_t y = 0; y < constants.g_height; ++y, from += rowBytes, to += destinationRowBytes)
        std::memcpy(to, from, rowBytes);
}

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

bool GpuDispatch(void* destination, size_t destinationRowBytes, const RenderParamsCB& constants,
                 const std::vector<Particle>& particles, const int32_t* tileOffsets, const int32_t* tileIndices,
                 size_t indexCount, GpuDispatchTimes* times)
{
    std::lock_guard<std::mutex> hold(g_gpuLock);
    // The lock is already held and std::mutex is not recursive, so this calls the variant that
    // does not lock. After an earlier failed attempt it returns false at once.
    if (!g_gpuReady && !GpuInitializeFrom(KernelSource(), KernelSourceLength())) return false;
    GpuDispatchTimes spent;
    auto start = std::chrono::steady_clock::now();
    // Declared after the lock, so it is destroyed first and the objects are released while the
    // lock is still held.
    FrameObjects objects;
    const HRESULT made = MakeFrameObjects(constants, particles, tileOffsets, tileIndices, indexCount, &objects);
    if (FAILED(made)) {
        GpuLog("[Morvix GPU] Failed to create the frame's buffers: 0x%08X\n", (unsigned)made);
        return false;
    }
    spent.uploadMs = MillisecondsSince(start);
    start = std::chrono::steady_clock::now();
    RunKernel(constants, objects);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    // With no flags, Map waits until the card has finished the dispatch and the copy, which were
    // only queued before. That is why the dispatch time is taken after it.
    const HRESULT read = g_context->Map(objects.readBack, 0, D3D11_MAP_READ, 0, &mapped);
    spent.dispatchMs = MillisecondsSince(start);
    if (FAILED(read)) {
        GpuLog("[Morvix GPU] Failed to read the result back: 0x%08X\n", (unsigned)read);
        return false;
    }
    start = std::chrono::steady_clock::now();
    CopyRows(mapped, constants, destination, destinationRowBytes);
    g_context->Unmap(objects.readBack, 0);
    spent.readBackMs = MillisecondsSince(start);
    // Times are handed over only on success; a failed dispatch leaves the caller's values
    // unchanged.
    if (times) *times = spent;
    return true;
}
