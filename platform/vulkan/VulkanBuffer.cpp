// Buffers in Vulkan memory, their initial data, and the views the shader reads and writes through.
#include <cstring>
#include "platform/D3D11Faults.h"
#include "platform/vulkan/VulkanObjects.h"

namespace {

// Creates Vulkan buffers behind the D3D11 buffer interface, gives them their first contents and
// makes shader views of them. CreateBuffer checks the description, then calls Allocate and, if
// there is initial data, Fill; Fill must come second because it needs the bound memory and the
// visibility flags that Allocate stores. Memory the processor cannot see is filled through a
// temporary staging buffer and a copy that RunOnce submits and waits for. Views share a reference
// to their buffer and cover whole elements from its start. The counter here, shared by the whole
// process, makes one chosen creation fail on request.
std::atomic<int> g_buffersUntilFailure{0};

// True for the buffer creation that D3D11FailBufferCreation picked.
bool InjectedFailure()
{
    int left = g_buffersUntilFailure.load();
    // A weak exchange fails when another thread has changed the counter, and sometimes without a
    // cause; it then reloads left and the loop tries again. Starting at 3, three calls move the
    // counter from 3 to 2, 2 to 1 and 1 to 0, and the third returns true. At 0 or below nothing is
    // picked.
    while (left > 0)
        if (g_buffersUntilFailure.compare_exchange_weak(left, left - 1)) return left == 1;
    return false;
}

// The comparison with flag asks for all its bits, so a flag made of several bits does not match on
// a part of them.
bool Has(UINT flags, UINT flag) { return (flags & flag) == flag; }

// The combinations of usage, binding and processor access the stand-in supports.
HRESULT CheckBufferDesc(const D3D11_BUFFER_DESC& desc, const D3D11_SUBRESOURCE_DATA* initialData)
{
    if (desc.ByteWidth == 0) return E_INVALIDARG;
    if (initialData != nullptr && initialData->pSysMem == nullptr) return E_INVALIDARG;
    // A constant buffer may have no other binding, and its size must be a multiple of 16 bytes: 32
    // passes, 20 is refused.
    if (Has(desc.BindFlags, D3D11_BIND_CONSTANT_BUFFER) &&
        (desc.BindFlags != D3D11_BIND_CONSTANT_BUFFER || desc.ByteWidth % 16 != 0))
        return E_INVALIDARG;
    // ViewRange later divides by the stride, so a stride of zero has to be stopped here; whole
    // elements keep that division exact.
    if (Has(desc.MiscFlags, D3D11_RESOURCE_MISC_BUFFER_STRUCTURED) &&
        (desc.StructureByteStride == 0 || desc.ByteWidth % desc.StructureByteStride != 0))
        return E_INVALIDARG;
    switch (desc.Usage) {
    case D3D11_USAGE_IMMUTABLE:
        // CopyResource refuses immutable targets, so the contents have to arrive with the
        // creation.
        return initialData == nullptr || desc.CPUAccessFlags != 0 ? E_INVALIDARG : S_OK;
    case D3D11_USAGE_DEFAULT:
        return desc.CPUAccessFlags != 0 ? E_INVALIDARG : S_OK;
    case D3D11_USAGE_STAGING:
        return desc.BindFlags != 0 || desc.CPUAccessFlags == 0 ? E_INVALIDARG : S_OK;
    default:  // dynamic buffers are not offered
        return E_NOTIMPL;
    }
}

VkBufferUsageFlags UsageOf(const D3D11_BUFFER_DESC& desc)
{
    // Both transfer directions are set whatever the description says, because Fill and
    // CopyResource use buffers as source and as target.
    VkBufferUsageFlags usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    if (Has(desc.BindFlags, D3D11_BIND_CONSTANT_BUFFER)) usage |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
    // Vulkan reads and writes structured buffers through the same storage buffer type, so either
    // binding leads to one usage bit.
    if (desc.BindFlags & (D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS))
        usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    return usage;
}

// The byte range of whole structured elements a view covers; a missing description means the whole buffer.
HRESULT ViewRange(ID3D11Resource* resource, UINT bind, bool described, UINT first, UINT count,
                  Ref<VulkanBuffer>* buffer, VkDeviceSize* offset, VkDeviceSize* range)
{
    if (resource == nullptr) return E_INVALIDARG;
    VulkanBuffer* chosen = static_cast<VulkanBuffer*>(resource);
    const D3D11_BUFFER_DESC& desc = chosen->desc;
    if (!Has(desc.BindFlags, bind) || !Has(desc.MiscFlags, D3D11_RESOURCE_MISC_BUFFER_STRUCTURED)) return E_INVALIDARG;
    // A buffer of 256 bytes with a stride of 16 has 16 elements. A view of 4 of them gets a range
    // of 64 bytes, and a view of 17 is refused.
    const UINT elements = desc.ByteWidth / desc.StructureByteStride;
    if (!described) {
        first = 0;
        count = elements;
    }
    // Views start at the buffer's start: every offset the effect needs is 0.
    if (first != 0 || count == 0 || count > elements) return E_INVALIDARG;
    *buffer = Ref<VulkanBuffer>::Share(chosen);
    *offset = 0;
    *range = (VkDeviceSize)count * desc.StructureByteStride;
    return S_OK;
}

// A view of a structured buffer, for views whose description (if any) is a plain buffer view.
template <typename View, typename Interface, typename Desc>
HRESULT MakeView(ID3D11Resource* resource, const Desc* desc, bool plain, UINT bind, Interface** view)
{
    // Cleared before the checks, so a caller sees null after a refusal.
    if (view) *view = nullptr;
    if (!plain) return E_INVALIDARG;
    Ref<VulkanBuffer> buffer;
    VkDeviceSize offset = 0, range = 0;
    const HRESULT result = ViewRange(resource, bind, desc != nullptr, desc ? desc->Buffer.FirstElement : 0,
                                     desc ? desc->Buffer.NumElements : 0, &buffer, &offset, &range);
    // Without a view pointer the checks still run and their result is returned, but no object is
    // made. The buffer reference moves into the view.
    if (SUCCEEDED(result) && view) *view = new View(std::move(buffer), offset, range);
    return result;
}

}  // namespace

// Makes the creation with this number, counted from 1, fail with E_OUTOFMEMORY; 0 turns it off.
// Creations with a refused description do not count, nor do the staging buffers made by Fill,
// which bypass CreateBuffer.
void D3D11FailBufferCreation(int count) { g_buffersUntilFailure = count; }

VulkanBuffer::~VulkanBuffer()
{
    vkDestroyBuffer(device_->device, buffer, nullptr);
    vkFreeMemory(device_->device, memory, nullptr);
}

HRESULT VulkanBuffer::Allocate()
{
    VkBufferCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    info.size = desc.ByteWidth;
    info.usage = UsageOf(desc);
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VkResult result = vkCreateBuffer(device_->device, &info, nullptr, &buffer);
    if (result != VK_SUCCESS) return ResultOf(result);
    VkMemoryRequirements needs;
    vkGetBufferMemoryRequirements(device_->device, buffer, &needs);
    const bool staging = desc.Usage == D3D11_USAGE_STAGING;
    // Staging memory must be visible to the processor, and cached memory is preferred because Map
    // reads from it. Other buffers must be local to the device; if such memory is visible as well,
    // Fill can write it directly and needs no staging copy.
    const VkMemoryPropertyFlags required = staging ? VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT : VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    const VkMemoryPropertyFlags preferred =
        staging ? VK_MEMORY_PROPERTY_HOST_CACHED_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT
                : VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    const int32_t type = device_->MemoryType(needs.memoryTypeBits, required, preferred);
    if (type < 0) return E_OUTOFMEMORY;
    const VkMemoryPropertyFlags properties = device_->MemoryFlags(type);
    hostVisible = properties & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    hostCoherent = properties & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    VkMemoryAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    // The size comes from the requirements, not from ByteWidth, because the driver may ask for
    // more than the buffer holds.
    allocate.allocationSize = needs.size;
    allocate.memoryTypeIndex = (uint32_t)type;
    result = vkAllocateMemory(device_->device, &allocate, nullptr, &memory);
    if (result != VK_SUCCESS) return ResultOf(result);
    return ResultOf(vkBindBufferMemory(device_->device, buffer, memory, 0));
}

// Writes the whole buffer: straight into memory the processor can see, else through a staging copy.
HRESULT VulkanBuffer::Fill(const void* data)
{
    if (hostVisible) {
        void* mapped = nullptr;
        const VkResult result = vkMapMemory(device_->device, memory, 0, VK_WHOLE_SIZE, 0, &mapped);
        if (result != VK_SUCCESS) return ResultOf(result);
        std::memcpy(mapped, data, desc.ByteWidth);
        // Without coherence the device may not see the processor's writes until they are flushed.
        // The range covers the whole mapping, which avoids aligning its ends to the device's atom
        // size.
        if (!hostCoherent) {
            VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, nullptr, memory, 0, VK_WHOLE_SIZE};
            vkFlushMappedMemoryRanges(device_->device, 1, &range);
        }
        vkUnmapMemory(device_->device, memory);
        return S_OK;
    }
    // This calls Fill again one level down and no further: Allocate accepts only visible memory
    // for a staging buffer, so the inner call takes the branch above.
    const D3D11_BUFFER_DESC stagingDesc{desc.ByteWidth, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_WRITE, 0, 0};
    Ref<VulkanBuffer> staging = Ref<VulkanBuffer>::Adopt(new VulkanBuffer(device_, stagingDesc));
    HRESULT result = staging->Allocate();
    if (SUCCEEDED(result)) result = staging->Fill(data);
    if (FAILED(result)) return result;
    // RunOnce waits for the copy to finish, so the staging buffer can be released when this method
    // returns.
    return device_->RunOnce([&](VkCommandBuffer commands) {
        const VkBufferCopy whole{0, 0, desc.ByteWidth};
        vkCmdCopyBuffer(commands, staging->buffer, buffer, 1, &whole);
    });
}

HRESULT VulkanDevice::CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                   ID3D11Buffer** buffer)
{
    if (buffer) *buffer = nullptr;
    if (desc == nullptr) return E_INVALIDARG;
    HRESULT result = CheckBufferDesc(*desc, initialData);
    if (FAILED(result)) return result;
    if (InjectedFailure()) return E_OUTOFMEMORY;
    // Adopt takes over the reference a new object starts with, so a failure in Allocate or Fill
    // destroys the buffer on return.
    Ref<VulkanBuffer> made = Ref<VulkanBuffer>::Adopt(new VulkanBuffer(Ref<VulkanDevice>::Share(this), *desc));
    result = made->Allocate();
    if (SUCCEEDED(result) && initialData) result = made->Fill(initialData->pSysMem);
    // Detach passes that reference to the caller. If no output pointer was given, the finished
    // buffer is released again.
    if (SUCCEEDED(result) && buffer) *buffer = made.Detach();
    return result;
}

HRESULT VulkanDevice::CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                               ID3D11ShaderResourceView** view)
{
    const bool plain = !desc || (desc->Format == DXGI_FORMAT_UNKNOWN && desc->ViewDimension == D3D11_SRV_DIMENSION_BUFFER);
    return MakeView<VulkanResourceView>(resource, desc, plain, D3D11_BIND_SHADER_RESOURCE, view);
}

HRESULT VulkanDevice::CreateUnorderedAccessView(ID3D11Resource* resource, const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc,
                                                ID3D11UnorderedAccessView** view)
{
    // A nonzero Flags value asks for a special kind of view, such as raw or append, and is
    // refused.
    const bool plain = !desc || (desc->Format == DXGI_FORMAT_UNKNOWN &&
                                 desc->ViewDimension == D3D11_UAV_DIMENSION_BUFFER && desc->Buffer.Flags == 0);
    return MakeView<VulkanUnorderedView>(resource, desc, plain, D3D11_BIND_UNORDERED_ACCESS, view);
}
