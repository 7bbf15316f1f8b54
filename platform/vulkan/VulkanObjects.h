// The stand-in's objects as Vulkan holds them. Every object keeps its device alive, so the
// order in which the caller releases them does not matter.
#pragma once
#include <vulkan/vulkan.h>
#include <array>
#include <functional>
#include <mutex>
#include <string>
#include <vector>
#include "platform/D3D11.h"
#include "platform/ShaderBindings.h"
#include "platform/vulkan/RefCounted.h"

HRESULT ResultOf(VkResult result);

// Constants are read as a uniform buffer, every other register as a storage buffer.
inline VkDescriptorType DescriptorTypeOf(const ShaderRegister& reg)
{
    return reg.kind == SHADER_REGISTER_CONSTANTS ? VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER : VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
}

class VulkanDevice final : public RefCounted<ID3D11Device> {
public:
    // Opens the chosen physical device with one queue of the given family.
    HRESULT Open(VkPhysicalDevice physical, uint32_t queueFamily);
    ~VulkanDevice() override;

    HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                         ID3D11Buffer** buffer) override;
    HRESULT CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                     ID3D11ShaderResourceView** view) override;
    HRESULT CreateUnorderedAccessView(ID3D11Resource* resource, const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc,
                                      ID3D11UnorderedAccessView** view) override;
    HRESULT CreateComputeShader(const void* byteCode, SIZE_T byteCodeLength, ID3D11ClassLinkage* linkage,
                                ID3D11ComputeShader** shader) override;

    // Records commands into a fresh command buffer, submits it and waits for it.
    HRESULT RunOnce(const std::function<void(VkCommandBuffer)>& record);
    // Submits a recorded command buffer and waits for it; the queue is used by one thread at a time.
    HRESULT Submit(VkCommandBuffer commands, VkFence fence);
    // The first memory type with every required property, preferring those with the preferred ones too.
    int32_t MemoryType(uint32_t allowedTypes, VkMemoryPropertyFlags required, VkMemoryPropertyFlags preferred) const;
    VkMemoryPropertyFlags MemoryFlags(int32_t type) const { return memory_.memoryTypes[type].propertyFlags; }

    VkPhysicalDevice physical = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    VkPipelineLayout pipelineLayout = VK_NULL_HANDLE;
    uint32_t queueFamily = 0;

private:
    VkQueue queue_ = VK_NULL_HANDLE;
    VkCommandPool uploadPool_ = VK_NULL_HANDLE;
    VkPhysicalDeviceMemoryProperties memory_{};
    std::mutex queueLock_;   // the queue, used by one thread at a time
    std::mutex uploadLock_;  // likewise the upload pool
};

class VulkanBuffer final : public RefCounted<ID3D11Buffer> {
public:
    VulkanBuffer(Ref<VulkanDevice> device, const D3D11_BUFFER_DESC& desc) : desc(desc), device_(std::move(device)) {}
    ~VulkanBuffer() override;
    HRESULT Allocate();
    HRESULT Fill(const void* data);

    const D3D11_BUFFER_DESC desc;
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    bool hostVisible = false;
    bool hostCoherent = false;
    void* mappedAt = nullptr;  // while the processor reads it

private:
    Ref<VulkanDevice> device_;
};

// A view of whole elements of a structured buffer, as the shader reads or writes them.
template <typename Interface>
class VulkanBufferView final : public RefCounted<Interface> {
public:
    VulkanBufferView(Ref<VulkanBuffer> buffer, VkDeviceSize offset, VkDeviceSize range)
        : buffer(std::move(buffer)), offset(offset), range(range)
    {
    }
    const Ref<VulkanBuffer> buffer;
    const VkDeviceSize offset, range;
};
typedef VulkanBufferView<ID3D11ShaderResourceView> VulkanResourceView;
typedef VulkanBufferView<ID3D11UnorderedAccessView> VulkanUnorderedView;

class VulkanComputeShader final : public RefCounted<ID3D11ComputeShader> {
public:
    explicit VulkanComputeShader(Ref<VulkanDevice> device) : device_(std::move(device)) {}
    ~VulkanComputeShader() override;

    VkPipeline pipeline = VK_NULL_HANDLE;
    std::string entryPoint;
    std::array<uint32_t, 3> groupSize{1, 1, 1};

private:
    Ref<VulkanDevice> device_;
};

class VulkanContext final : public RefCounted<ID3D11DeviceContext> {
public:
    explicit VulkanContext(Ref<VulkanDevice> device) : device_(std::move(device)) {}
    HRESULT Open();
    ~VulkanContext() override;

    void CSSetShader(ID3D11ComputeShader* shader, ID3D11ClassInstance* const* instances, UINT numInstances) override;
    void CSSetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* buffers) override;
    void CSSetShaderResources(UINT startSlot, UINT numViews, ID3D11ShaderResourceView* const* views) override;
    void CSSetUnorderedAccessViews(UINT startSlot, UINT numViews, ID3D11UnorderedAccessView* const* views,
                                   const UINT* initialCounts) override;
    void Dispatch(UINT groupsX, UINT groupsY, UINT groupsZ) override;
    void CopyResource(ID3D11Resource* destination, ID3D11Resource* source) override;
    HRESULT Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP mapType, UINT mapFlags,
                D3D11_MAPPED_SUBRESOURCE* mapped) override;
    void Unmap(ID3D11Resource* resource, UINT subresource) override;

private:
    VkCommandBuffer Recording();
    // Runs what has been recorded and waits for it; the objects it used are let go afterwards.
    HRESULT Flush();
    bool BindingsReady() const;

    Ref<VulkanDevice> device_;
    VkCommandPool pool_ = VK_NULL_HANDLE;
    VkCommandBuffer commands_ = VK_NULL_HANDLE;
    VkFence fence_ = VK_NULL_HANDLE;
    bool recording_ = false;
    Ref<VulkanComputeShader> shader_;
    std::array<Ref<VulkanBuffer>, SHADER_CONSTANT_SLOTS> constants_;
    std::array<Ref<VulkanResourceView>, SHADER_RESOURCE_SLOTS> resources_;
    std::array<Ref<VulkanUnorderedView>, SHADER_UNORDERED_SLOTS> unordered_;
    // Kept until the recorded work has run: what it reads and writes, and its descriptor pools.
    std::vector<Ref<IUnknown>> inFlight_;
    std::vector<VkDescriptorPool> pools_;
};
