// Compute shaders from the SPIR-V byte code that D3DCompile produces: its compute entry
// point and thread-group size are read from the code itself.
#include <cstring>
#include <vector>
#include "platform/vulkan/VulkanObjects.h"

namespace {

constexpr uint32_t SPIRV_MAGIC = 0x07230203;
constexpr uint32_t SPIRV_HEADER_WORDS = 5;
constexpr uint32_t OP_ENTRY_POINT = 15;
constexpr uint32_t OP_EXECUTION_MODE = 16;
constexpr uint32_t MODEL_GL_COMPUTE = 5;
constexpr uint32_t MODE_LOCAL_SIZE = 17;

// The function id ties a later execution mode to the entry point it belongs to; groupSize stays 1,
// 1, 1 when no local size is declared for it.
struct ComputeEntry {
    bool found = false;
    uint32_t function = 0;
    std::string name;
    std::array<uint32_t, 3> groupSize{1, 1, 1};
};

// The first compute entry point and its group size; not found when the code is malformed.
ComputeEntry FindComputeEntry(const std::vector<uint32_t>& words)
{
    ComputeEntry entry;
    // The magic is compared in the processor's byte order, so byte-swapped code is rejected too.
    if (words.size() < SPIRV_HEADER_WORDS || words[0] != SPIRV_MAGIC) return entry;
    for (size_t at = SPIRV_HEADER_WORDS; at < words.size();) {
        // The first word of an instruction packs its length, that word included, above its opcode:
        // 0x00060010 is six words of opcode 16.
        const uint32_t count = words[at] >> 16;
        const uint32_t opcode = words[at] & 0xffff;
        // A zero length would keep the loop at the same word for ever, and an overlong one would
        // read past the end. Either discards even an entry already found.
        if (count == 0 || at + count > words.size()) return ComputeEntry{};
        if (opcode == OP_ENTRY_POINT && count >= 4 && !entry.found && words[at + 1] == MODEL_GL_COMPUTE) {
            const char* text = reinterpret_cast<const char*>(&words[at + 3]);
            // The name is padded to whole words, so the search for its terminator stops at the
            // instruction's end: a count of 5 leaves at most 8 bytes.
            entry.name.assign(text, strnlen(text, (count - 3) * sizeof(uint32_t)));
            entry.function = words[at + 2];
            entry.found = true;
        }
        // One pass is enough because SPIR-V places execution modes after all entry points. Six
        // words cover the opcode, function, mode and three sizes.
        if (opcode == OP_EXECUTION_MODE && count >= 6 && entry.found && words[at + 1] == entry.function &&
            words[at + 2] == MODE_LOCAL_SIZE)
            entry.groupSize = {words[at + 3], words[at + 4], words[at + 5]};
        at += count;
    }
    return entry;
}

}  // namespace

// Vulkan ignores a null pipeline, so this also serves a shader whose pipeline was never made;
// device_ is released only after this body.
VulkanComputeShader::~VulkanComputeShader() { vkDestroyPipeline(device_->device, pipeline, nullptr); }

HRESULT VulkanDevice::CreateComputeShader(const void* byteCode, SIZE_T byteCodeLength, ID3D11ClassLinkage* linkage,
                                          ID3D11ComputeShader** shader)
{
    if (shader) *shader = nullptr;
    if (byteCode == nullptr || byteCodeLength == 0 || byteCodeLength % sizeof(uint32_t) != 0 || linkage != nullptr)
        return E_INVALIDARG;
    // The copy gives Vulkan the word alignment that a plain byte pointer does not promise.
    std::vector<uint32_t> words(byteCodeLength / sizeof(uint32_t));
    std::memcpy(words.data(), byteCode, byteCodeLength);
    const ComputeEntry entry = FindComputeEntry(words);
    if (!entry.found) return E_INVALIDARG;

    VkShaderModuleCreateInfo moduleInfo{};
    moduleInfo.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    moduleInfo.codeSize = byteCodeLength;
    moduleInfo.pCode = words.data();
    VkShaderModule module = VK_NULL_HANDLE;
    VkResult result = vkCreateShaderModule(device, &moduleInfo, nullptr, &module);
    if (result != VK_SUCCESS) return ResultOf(result);
    Ref<VulkanComputeShader> made = Ref<VulkanComputeShader>::Adopt(new VulkanComputeShader(Ref<VulkanDevice>::Share(this)));
    made->entryPoint = entry.name;
    made->groupSize = entry.groupSize;
    VkComputePipelineCreateInfo pipelineInfo{};
    pipelineInfo.sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO;
    pipelineInfo.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    pipelineInfo.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    pipelineInfo.stage.module = module;
    // This points into made's own string, which must stay unchanged until the pipeline is created.
    pipelineInfo.stage.pName = made->entryPoint.c_str();
    pipelineInfo.layout = pipelineLayout;
    result = vkCreateComputePipelines(device, VK_NULL_HANDLE, 1, &pipelineInfo, nullptr, &made->pipeline);
    // A finished pipeline no longer needs its module, and destroying it before the check covers
    // failure as well.
    vkDestroyShaderModule(device, module, nullptr);
    if (result != VK_SUCCESS) return ResultOf(result);
    if (shader) *shader = made.Detach();
    return S_OK;
}
