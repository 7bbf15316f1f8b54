// The immediate context: the compute bindings, and the commands recorded in order and run
// when the processor waits for their result (Map).
#include "platform/DebugOutput.h"
#include "platform/vulkan/VulkanObjects.h"

namespace {

// Records compute work in call order into one command buffer and runs it in a batch. The setters
// keep references to the bound objects in slots; Dispatch turns the slots into a new descriptor
// set and records the call, and CopyResource records a copy. Nothing reaches the queue until Map
// or the destructor calls Flush, which submits, waits, and then drops the descriptor pools and the
// references that kept the used objects alive. Open must succeed before anything is recorded, as
// it makes the command buffer and the fence.
template <typename Object, typename Interface, size_t N>
void SetSlots(std::array<Ref<Object>, N>& slots, UINT start, UINT count, Interface* const* objects, const char* what)
{
    for (UINT i = 0; i < count; ++i) {
        // With three slots, a call with start 2 and count 2 sets slot 2, then logs and skips slot
        // 3; the valid part of a call still takes effect.
        if (start + i >= N) {
            PlatformDebugLog("[D3D11] %s slot %u is not bound to any shader register; ignored\n", what, start + i);
            continue;
        }
        // A null array or a null entry empties the slot. The new object's reference is taken
        // before the old one is given back, so binding the same object again cannot destroy it.
        slots[start + i] = Ref<Object>::Share(static_cast<Object*>(objects ? objects[i] : nullptr));
    }
}

// Makes the writes of the earlier stage finish and become visible to the named accesses of the
// later stage. It is a global memory barrier, so it covers buffers in general and needs no list of
// them.
void Barrier(VkCommandBuffer commands, VkPipelineStageFlags from, VkAccessFlags written, VkPipelineStageFlags to,
             VkAccessFlags used)
{
    VkMemoryBarrier barrier{};
    barrier.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
    barrier.srcAccessMask = written;
    barrier.dstAccessMask = used;
    vkCmdPipelineBarrier(commands, from, to, 0, 1, &barrier, 0, nullptr, 0, nullptr);
}

}  // namespace

HRESULT VulkanContext::Open()
{
    VkCommandPoolCreateInfo poolInfo{};
    poolInfo.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    // Flush resets the command buffer on its own, which Vulkan allows only for pools made with
    // this flag.
    poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    poolInfo.queueFamilyIndex = device_->queueFamily;
    VkResult result = vkCreateCommandPool(device_->device, &poolInfo, nullptr, &pool_);
    if (result != VK_SUCCESS) return ResultOf(result);
    VkCommandBufferAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    allocate.commandPool = pool_;
    allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocate.commandBufferCount = 1;
    result = vkAllocateCommandBuffers(device_->device, &allocate, &commands_);
    if (result != VK_SUCCESS) return ResultOf(result);
    // The fence starts unsignalled, as a submission requires; Submit resets it after its wait so
    // that the next Flush can use it again.
    VkFenceCreateInfo fenceInfo{};
    fenceInfo.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    return ResultOf(vkCreateFence(device_->device, &fenceInfo, nullptr, &fence_));
}

VulkanContext::~VulkanContext()
{
    // Work still recorded is run first, which also frees its descriptor pools and references. The
    // command buffer goes away with its pool.
    Flush();
    vkDestroyFence(device_->device, fence_, nullptr);
    vkDestroyCommandPool(device_->device, pool_, nullptr);
}

// Begins the command buffer on first use after a Flush, so Flush can tell from recording_ whether
// there is anything to submit.
VkCommandBuffer VulkanContext::Recording()
{
    if (!recording_) {
        VkCommandBufferBeginInfo begin{};
        begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
        begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vkBeginCommandBuffer(commands_, &begin);
        recording_ = true;
    }
    return commands_;
}

// Submits what was recorded and blocks until it has run. With nothing recorded it succeeds at
// once. The recorded work is discarded on failure too, so the next call starts with an empty
// command buffer.
HRESULT VulkanContext::Flush()
{
    if (!recording_) return S_OK;
    recording_ = false;
    HRESULT result = ResultOf(vkEndCommandBuffer(commands_));
    if (SUCCEEDED(result)) result = device_->Submit(commands_, fence_);
    // After a failure it is not known whether the device still uses the objects, so it is made
    // idle before they are released below.
    if (FAILED(result)) vkDeviceWaitIdle(device_->device);
    // The recorded commands refer to the descriptor sets and buffers, so they are reset before
    // those are destroyed.
    vkResetCommandBuffer(commands_, 0);
    for (VkDescriptorPool pool : pools_) vkDestroyDescriptorPool(device_->device, pool, nullptr);
    pools_.clear();
    // This may drop the last reference to a buffer, view or shader the caller has already
    // released, which destroys it here.
    inFlight_.clear();
    return result;
}

void VulkanContext::CSSetShader(ID3D11ComputeShader* shader, ID3D11ClassInstance* const*, UINT)
{
    shader_ = Ref<VulkanComputeShader>::Share(static_cast<VulkanComputeShader*>(shader));
}

void VulkanContext::CSSetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* buffers)
{
    SetSlots(constants_, startSlot, numBuffers, buffers, "constant buffer");
}

void VulkanContext::CSSetShaderResources(UINT startSlot, UINT numViews, ID3D11ShaderResourceView* const* views)
{
    SetSlots(resources_, startSlot, numViews, views, "shader resource");
}

void VulkanContext::CSSetUnorderedAccessViews(UINT startSlot, UINT numViews, ID3D11UnorderedAccessView* const* views,
                                              const UINT*)
{
    SetSlots(unordered_, startSlot, numViews, views, "unordered access");
}

// Dispatch fills a descriptor for each row of the register table, so a single empty slot is enough
// to refuse, even if the shader does not use that register.
bool VulkanContext::BindingsReady() const
{
    for (const auto& buffer : constants_)
        if (!buffer) return false;
    for (const auto& view : resources_)
        if (!view) return false;
    for (const auto& view : unordered_)
        if (!view) return false;
    return shader_ ? true : false;
}

void VulkanContext::Dispatch(UINT groupsX, UINT groupsY, UINT groupsZ)
{
    if (!BindingsReady()) {
        PlatformDebugLog("[D3D11] Dispatch skipped: the shader or one of its registers is not bound\n");
        return;
    }
    if (groupsX == 0 || groupsY == 0 || groupsZ == 0) return;
    // One set needs 1 uniform buffer and 3 + 1 = 4 storage buffers, which together match the 5
    // rows of the register table.
    VkDescriptorPoolSize sizes[] = {{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, SHADER_CONSTANT_SLOTS},
                                    {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, SHADER_RESOURCE_SLOTS + SHADER_UNORDERED_SLOTS}};
    VkDescriptorPoolCreateInfo poolInfo{};
    poolInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    poolInfo.maxSets = 1;
    poolInfo.poolSizeCount = 2;
    poolInfo.pPoolSizes = sizes;
    VkDescriptorPool pool = VK_NULL_HANDLE;
    VkDescriptorSet set = VK_NULL_HANDLE;
    VkResult result = vkCreateDescriptorPool(device_->device, &poolInfo, nullptr, &pool);
    if (result == VK_SUCCESS) {
        // The set is used when the commands run, not when they are recorded, so its pool must last
        // until Flush has waited. A pool per dispatch also lets the bindings change between
        // dispatches without touching a set already recorded.
        pools_.push_back(pool);
        VkDescriptorSetAllocateInfo allocate{};
        allocate.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
        allocate.descriptorPool = pool;
        allocate.descriptorSetCount = 1;
        allocate.pSetLayouts = &device_->setLayout;
        result = vkAllocateDescriptorSets(device_->device, &allocate, &set);
    }
    if (result != VK_SUCCESS) {
        PlatformDebugLog("[D3D11] Dispatch failed: no descriptor set (%d)\n", (int)result);
        return;
    }

    // The writes point into infos, so both arrays must stay in place until vkUpdateDescriptorSets
    // returns; it reads them during the call.
    VkDescriptorBufferInfo infos[SHADER_BINDING_COUNT];
    VkWriteDescriptorSet writes[SHADER_BINDING_COUNT];
    for (uint32_t i = 0; i < SHADER_BINDING_COUNT; ++i) {
        const ShaderRegister& reg = SHADER_REGISTERS[i];
        if (reg.kind == SHADER_REGISTER_CONSTANTS) {
            const Ref<VulkanBuffer>& buffer = constants_[reg.slot];
            infos[i] = VkDescriptorBufferInfo{buffer->buffer, 0, buffer->desc.ByteWidth};
            // The caller may unbind or release the buffer before Flush, so the pending work holds
            // its own reference. The views and the shader are held likewise.
            inFlight_.push_back(Ref<IUnknown>::Share(buffer.get()));
        } else if (reg.kind == SHADER_REGISTER_RESOURCE) {
            const Ref<VulkanResourceView>& view = resources_[reg.slot];
            infos[i] = VkDescriptorBufferInfo{view->buffer->buffer, view->offset, view->range};
            inFlight_.push_back(Ref<IUnknown>::Share(view.get()));
        } else {
            const Ref<VulkanUnorderedView>& view = unordered_[reg.slot];
            infos[i] = VkDescriptorBufferInfo{view->buffer->buffer, view->offset, view->range};
            inFlight_.push_back(Ref<IUnknown>::Share(view.get()));
        }
        writes[i] = VkWriteDescriptorSet{};
        writes[i].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        writes[i].dstSet = set;
        writes[i].dstBinding = reg.binding;
        writes[i].descriptorCount = 1;
        // Open uses the same function and table for the set layout, which keeps the descriptor
        // types of both in agreement.
        writes[i].descriptorType = DescriptorTypeOf(reg);
        writes[i].pBufferInfo = &infos[i];
    }
    vkUpdateDescriptorSets(device_->device, SHADER_BINDING_COUNT, writes, 0, nullptr);
    inFlight_.push_back(Ref<IUnknown>::Share(shader_.get()));

    VkCommandBuffer commands = Recording();
    vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_COMPUTE, shader_->pipeline);
    vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_COMPUTE, device_->pipelineLayout, 0, 1, &set, 0, nullptr);
    vkCmdDispatch(commands, groupsX, groupsY, groupsZ);
    // A later dispatch may read or write what this one wrote, and a later copy may read it.
    // Without the barrier they could start before these writes are done.
    Barrier(commands, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_ACCESS_SHADER_WRITE_BIT,
            VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT,
            VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT | VK_ACCESS_TRANSFER_READ_BIT);
    const std::array<uint32_t, 3>& group = shader_->groupSize;
    PlatformDebugLog("[D3D11] Dispatch %u x %u x %u groups of %u x %u x %u threads (%s)\n", groupsX, groupsY, groupsZ,
                     group[0], group[1], group[2], shader_->entryPoint.c_str());
}

void VulkanContext::CopyResource(ID3D11Resource* destination, ID3D11Resource* source)
{
    VulkanBuffer* to = static_cast<VulkanBuffer*>(destination);
    VulkanBuffer* from = static_cast<VulkanBuffer*>(source);
    // The whole buffer is copied, so the sizes must match exactly. A copy onto itself is refused
    // as well, since its regions would overlap.
    if (to == nullptr || from == nullptr || to == from || to->desc.ByteWidth != from->desc.ByteWidth ||
        to->desc.Usage == D3D11_USAGE_IMMUTABLE) {
        PlatformDebugLog("[D3D11] CopyResource skipped: the buffers differ in size or the target is immutable\n");
        return;
    }
    VkCommandBuffer commands = Recording();
    const VkBufferCopy whole{0, 0, to->desc.ByteWidth};
    vkCmdCopyBuffer(commands, from->buffer, to->buffer, 1, &whole);
    // The host stage is included because Map reads the result on the processor; waiting for the
    // fence alone does not make the writes visible there.
    Barrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
            VK_PIPELINE_STAGE_HOST_BIT | VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT,
            VK_ACCESS_HOST_READ_BIT | VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_TRANSFER_READ_BIT);
    inFlight_.push_back(Ref<IUnknown>::Share(to));
    inFlight_.push_back(Ref<IUnknown>::Share(from));
}

// Offers reading of staging buffers made with read access, one mapping at a time. It blocks until
// the recorded work has run, so the data includes the copies recorded before it.
HRESULT VulkanContext::Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP mapType, UINT mapFlags,
                           D3D11_MAPPED_SUBRESOURCE* mapped)
{
    VulkanBuffer* buffer = static_cast<VulkanBuffer*>(resource);
    if (buffer == nullptr || mapped == nullptr || subresource != 0 || mapType != D3D11_MAP_READ || mapFlags != 0 ||
        buffer->desc.Usage != D3D11_USAGE_STAGING || !(buffer->desc.CPUAccessFlags & D3D11_CPU_ACCESS_READ) ||
        buffer->mappedAt != nullptr)
        return E_INVALIDARG;
    HRESULT result = Flush();
    if (FAILED(result)) return result;
    void* data = nullptr;
    result = ResultOf(vkMapMemory(device_->device, buffer->memory, 0, VK_WHOLE_SIZE, 0, &data));
    if (FAILED(result)) return result;
    // Drops stale cached data so the processor reads what the device wrote. It must come after the
    // wait in Flush, or newer writes could be missed.
    if (!buffer->hostCoherent) {
        VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, nullptr, buffer->memory, 0, VK_WHOLE_SIZE};
        vkInvalidateMappedMemoryRanges(device_->device, 1, &range);
    }
    // Marks the buffer as mapped: another Map is refused until Unmap clears this.
    buffer->mappedAt = data;
    *mapped = D3D11_MAPPED_SUBRESOURCE{data, buffer->desc.ByteWidth, buffer->desc.ByteWidth};
    return S_OK;
}

void VulkanContext::Unmap(ID3D11Resource* resource, UINT)
{
    VulkanBuffer* buffer = static_cast<VulkanBuffer*>(resource);
    // Unmapping a buffer that is not mapped does nothing, so a repeated call does no harm.
    if (buffer == nullptr || buffer->mappedAt == nullptr) return;
    vkUnmapMemory(device_->device, buffer->memory);
    buffer->mappedAt = nullptr;
}
