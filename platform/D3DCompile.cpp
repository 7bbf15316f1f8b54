/*
 * Compiles HLSL compute shaders to SPIR-V through shaderc. D3DCompile turns away requests it
 * cannot serve, builds the options, runs the compiler and copies its result into reference-counted
 * blobs that the caller releases. Unsupported requests and compiler errors both leave through
 * Refuse, which logs the text and hands it back.
 */
#include "platform/D3DCompiler.h"
#include <shaderc/shaderc.h>
#include <cstring>
#include <string>
#include <vector>
#include "platform/DebugOutput.h"
#include "platform/ShaderBindings.h"
#include "platform/vulkan/RefCounted.h"

namespace {

class Blob final : public RefCounted<ID3DBlob> {
public:
    // Rounds the storage up to whole words while size_ keeps the exact byte count: 5 bytes take 2
    // words, yet GetBufferSize still reports 5.
    Blob(const void* data, size_t size) : bytes_((size + 3) / 4)
    {
        if (size) std::memcpy(bytes_.data(), data, size);
        size_ = size;
    }
    const void* GetBufferPointer() override { return bytes_.data(); }
    size_t GetBufferSize() override { return size_; }

private:
    std::vector<uint32_t> bytes_;  // word-aligned, as byte code is read
    size_t size_ = 0;
};

// An error text as the caller reads it: terminated, like the compiler's own.
ID3DBlob* TextBlob(const std::string& text) { return new Blob(text.c_str(), text.size() + 1); }

// The log line is cut to PlatformDebugLog's buffer, but the blob carries the whole message.
HRESULT Refuse(const std::string& message, ID3DBlob** errorMessages)
{
    PlatformDebugLog("[D3DCompile] %s", message.c_str());
    if (errorMessages) *errorMessages = TextBlob(message);
    return E_FAIL;
}

// Only the skip flag is looked at, so D3DCOMPILE_OPTIMIZATION_LEVEL3 gives the same result as no
// flags. The caller releases the options.
shaderc_compile_options_t MakeOptions(UINT flags)
{
    shaderc_compile_options_t options = shaderc_compile_options_initialize();
    shaderc_compile_options_set_source_language(options, shaderc_source_language_hlsl);
    shaderc_compile_options_set_target_env(options, shaderc_target_env_vulkan, shaderc_env_version_vulkan_1_0);
    shaderc_compile_options_set_optimization_level(options, (flags & D3DCOMPILE_SKIP_OPTIMIZATION)
                                                                ? shaderc_optimization_level_zero
                                                                : shaderc_optimization_level_performance);
    // Structured buffers and constants laid out as HLSL lays them out.
    shaderc_compile_options_set_hlsl_offsets(options, true);
    // Pins each HLSL register to its binding in descriptor set 0, so shader and binding code agree
    // through the one shared table.
    for (const ShaderRegister& reg : SHADER_REGISTERS)
        shaderc_compile_options_set_hlsl_register_set_and_binding(options, reg.name, "0",
                                                                  std::to_string(reg.binding).c_str());
    return options;
}

}  // namespace

HRESULT D3DCompile(const void* sourceData, SIZE_T sourceLength, const char* sourceName,
                   const D3D_SHADER_MACRO* defines, ID3DInclude* include, const char* entryPoint, const char* target,
                   UINT flags1, UINT, ID3DBlob** code, ID3DBlob** errorMessages)
{
    // Cleared before any check, so an early return never leaves the caller an old pointer.
    if (code) *code = nullptr;
    if (errorMessages) *errorMessages = nullptr;
    if (sourceData == nullptr || entryPoint == nullptr || target == nullptr || code == nullptr) return E_INVALIDARG;
    // A macro list ends at a null Name, so a list holding only that terminator counts as empty and
    // passes.
    if (include != nullptr || (defines != nullptr && defines[0].Name != nullptr))
        return Refuse("includes and macros are not offered by this compiler\n", errorMessages);
    // Only the first five characters are compared: cs_5_0 and cs_5_1 pass, vs_5_0 does not.
    if (std::strncmp(target, "cs_5_", 5) != 0)
        return Refuse(std::string("target '") + target + "' is not offered: only compute shaders (cs_5_0)\n",
                      errorMessages);
    const char* name = sourceName ? sourceName : "shader.hlsl";
    shaderc_compiler_t compiler = shaderc_compiler_initialize();
    shaderc_compile_options_t options = MakeOptions(flags1);
    shaderc_compilation_result_t result =
        shaderc_compile_into_spv(compiler, static_cast<const char*>(sourceData), sourceLength,
                                 shaderc_compute_shader, name, entryPoint, options);
    HRESULT outcome = S_OK;
    // The blob takes its own copy, because the bytes belong to the result released below.
    if (shaderc_result_get_compilation_status(result) == shaderc_compilation_status_success) {
        *code = new Blob(shaderc_result_get_bytes(result), shaderc_result_get_length(result));
        PlatformDebugLog("[D3DCompile] %s: %s %s, %zu bytes of byte code\n", name, entryPoint, target,
                         (size_t)shaderc_result_get_length(result));
        const char* warnings = shaderc_result_get_error_message(result);
        // Warnings come back on success too, so callers must judge failure by the HRESULT and not
        // by a filled errorMessages.
        if (errorMessages && warnings && *warnings) *errorMessages = TextBlob(warnings);
    } else {
        outcome = Refuse(shaderc_result_get_error_message(result), errorMessages);
    }
    shaderc_result_release(result);
    shaderc_compile_options_release(options);
    shaderc_compiler_release(compiler);
    return outcome;
}
