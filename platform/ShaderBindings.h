// Where the compute shaders' registers land: each HLSL register the compiler sees is bound
// to one fixed Vulkan descriptor binding of set 0, and the context's slots follow the same table.
#pragma once
#include <cstdint>

enum ShaderRegisterKind : int32_t { SHADER_REGISTER_CONSTANTS, SHADER_REGISTER_RESOURCE, SHADER_REGISTER_UNORDERED };

struct ShaderRegister {
    const char* name;  // as written in the shader: b0, t0 ...
    ShaderRegisterKind kind;
    uint32_t slot;     // the context's slot of that kind
    uint32_t binding;  // the descriptor binding
};

constexpr ShaderRegister SHADER_REGISTERS[] = {
    {"b0", SHADER_REGISTER_CONSTANTS, 0, 0}, {"t0", SHADER_REGISTER_RESOURCE, 0, 1},
    {"t1", SHADER_REGISTER_RESOURCE, 1, 2},  {"t2", SHADER_REGISTER_RESOURCE, 2, 3},
    {"u0", SHADER_REGISTER_UNORDERED, 0, 4},
};
constexpr uint32_t SHADER_BINDING_COUNT = sizeof(SHADER_REGISTERS) / sizeof(SHADER_REGISTERS[0]);
constexpr uint32_t SHADER_CONSTANT_SLOTS = 1;
constexpr uint32_t SHADER_RESOURCE_SLOTS = 3;
constexpr uint32_t SHADER_UNORDERED_SLOTS = 1;
