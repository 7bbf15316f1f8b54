// Device creation: the machine's Vulkan devices, the choice among them, and the device's
// fixed descriptor layout.
#include <cstdlib>
#include <cstring>
#include <vector>
#include "platform/DebugOutput.h"
#include "platform/vulkan/VulkanObjects.h"

// Chooses a Vulkan device that can run the kernel and opens it as a D3D11 device with its
// immediate context. D3D11CreateDevice checks the request, gets the process's instance, ranks the
// devices through ChooseDevice and hands the winner to OpenDevice. VulkanDevice::Open then makes
// the queue, the upload pool and the layouts, which buffers and contexts rely on afterwards.
// Submissions from contexts and uploads share one queue through Submit, where a lock keeps them
// apart. The counter here records the calls to D3D11CreateDevice.
std::atomic<int> g_createDeviceCalls{0};

namespace {

constexpr uint32_t GROUP_SIDE = 16;  // the thread groups the effect's kernel runs

// MORVIX_PLATFORM_GPU: "off" hides every device, as on a machine without a card; "any" also
// offers devices that run on the processor (lavapipe), which a request for a hardware device
// does not get otherwise, as the platform keeps its software rasterizer apart from the cards.
bool SwitchIs(const char* value)
{
    // The variable is read again on each call, so a change takes effect at the next device
    // creation; an unset variable matches no value.
    const char* gpu = std::getenv("MORVIX_PLATFORM_GPU");
    return gpu != nullptr && std::strcmp(gpu, value) == 0;
}

bool CardSwitchedOff() { return SwitchIs("off"); }
bool SoftwareDevicesOffered() { return SwitchIs("any"); }

// Graphics cards first, then integrated, virtual and processor devices.
int32_t Preference(VkPhysicalDeviceType type)
{
    switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return 4;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return 3;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return 2;
    case VK_PHYSICAL_DEVICE_TYPE_CPU: return 1;
    // Types without a rank of their own still beat the starting value of -1 in ChooseDevice, so
    // such a device is used when nothing better is found.
    default: return 0;
    }
}

const char* TypeName(VkPhysicalDeviceType type)
{
    switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return "graphics card";
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return "integrated graphics";
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return "virtual graphics";
    case VK_PHYSICAL_DEVICE_TYPE_CPU: return "processor";
    default: return "other";
    }
}

bool RunsGroupsOf16x16(const VkPhysicalDeviceLimits& limits)
{
    // A group of 16 x 16 has 256 threads. Vulkan guarantees just 128 per group, so this must be
    // checked even on a device that supports compute. The third side is 1 and needs no check.
    return limits.maxComputeWorkGroupInvocations >= GROUP_SIDE * GROUP_SIDE &&
           limits.maxComputeWorkGroupSize[0] >= GROUP_SIDE && limits.maxComputeWorkGroupSize[1] >= GROUP_SIDE;
}

// The index of a queue family that runs compute work, or -1.
int32_t ComputeFamily(VkPhysicalDevice physical)
{
    uint32_t count = 0;
    // The first call returns the number of families and the second fills the list.
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &count, nullptr);
    std::vector<VkQueueFamilyProperties> families(count);
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &count, families.data());
    for (uint32_t i = 0; i < count; ++i)
        if ((families[i].queueFlags & VK_QUEUE_COMPUTE_BIT) && families[i].queueCount > 0) return (int32_t)i;
    return -1;
}

// A null physical device means that no device was suitable; the other fields then have no meaning.
struct Choice {
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    uint32_t family = 0;
    VkPhysicalDeviceProperties properties{};
};

Choice ChooseDevice(VkInstance instance)
{
    uint32_t count = 0;
    if (vkEnumeratePhysicalDevices(instance, &count, nullptr) != VK_SUCCESS) return Choice{};
    std::vector<VkPhysicalDevice> devices(count);
    // VK_INCOMPLETE is positive and passes: if a device appeared between the two calls, the
    // shortened list is still used.
    if (vkEnumeratePhysicalDevices(instance, &count, devices.data()) < 0) return Choice{};
    Choice best;
    int32_t bestPreference = -1;
    for (VkPhysicalDevice physical : devices) {
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(physical, &properties);
        const int32_t family = ComputeFamily(physical);
        if (family < 0 || !RunsGroupsOf16x16(properties.limits)) continue;
        // A processor device has to be asked for with the switch, even when it is the sole device
        // of the machine.
        if (properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU && !SoftwareDevicesOffered()) continue;
        // The strict comparison keeps the first of two equal devices. For an integrated device
        // (3), a card (4) and a second card (4), the choice moves from the first to the second and
        // stays there.
        if (Preference(properties.deviceType) > bestPreference) {
            bestPreference = Preference(properties.deviceType);
            best = Choice{physical, (uint32_t)family, properties};
        }
    }
    return best;
}

// One Vulkan instance serves the process and stays, as the platform's graphics runtime stays
// loaded once a program has used it; its driver is then loaded once, not per device.
VkInstance CreateInstance()
{
    VkApplicationInfo application{};
    application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    application.pApplicationName = "Morvix";
    application.apiVersion = VK_API_VERSION_1_0;
    VkInstanceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pApplicationInfo = &application;
    VkInstance instance = VK_NULL_HANDLE;
    return vkCreateInstance(&info, nullptr, &instance) == VK_SUCCESS ? instance : VK_NULL_HANDLE;
}

VkInstance ProcessInstance()
{
    // Initialized once, even with several threads calling. A failure is kept as well: after a null
    // instance, later calls return null without trying again.
    static const VkInstance instance = CreateInstance();
    return instance;
}

bool WantsLevel11(const D3D_FEATURE_LEVEL* levels, UINT count)
{
    // No list means the platform's default levels, which include 11_0. A list must name 11_0
    // itself; one with other levels alone is refused.
    if (levels == nullptr || count == 0) return true;
    for (UINT i = 0; i < count; ++i)
        if (levels[i] == D3D_FEATURE_LEVEL_11_0) return true;
    return false;
}

// Makes the device and its context on the chosen Vulkan device.
HRESULT OpenDevice(const Choice& choice, ID3D11Device** device, ID3D11DeviceContext** context)
{
    // The outputs are written after both objects have opened, so a failure leaves them null and
    // the references held here destroy what was made.
    Ref<VulkanDevice> made = Ref<VulkanDevice>::Adopt(new VulkanDevice);
    HRESULT result = made->Open(choice.physical, choice.family);
    if (FAILED(result)) return result;
    Ref<VulkanContext> immediate;
    if (context) {
        // The context receives a reference of its own to the device, so it keeps working if the
        // caller releases the device first or did not ask for it.
        immediate = Ref<VulkanContext>::Adopt(new VulkanContext(made));
        result = immediate->Open();
        if (FAILED(result)) return result;
    }
    // This is the version the device supports, which can be higher than the 1.0 the instance asks
    // for.
    const uint32_t version = choice.properties.apiVersion;
    PlatformDebugLog("[D3D11] device: %s (%s, Vulkan %u.%u), feature level 11_0\n", choice.properties.deviceName,
                     TypeName(choice.properties.deviceType), VK_VERSION_MAJOR(version), VK_VERSION_MINOR(version));
    if (device) *device = made.Detach();
    if (context) *context = immediate.Detach();
    return S_OK;
}

}  // namespace

HRESULT ResultOf(VkResult result)
{
    switch (result) {
    case VK_SUCCESS: return S_OK;
    case VK_ERROR_OUT_OF_HOST_MEMORY:
    case VK_ERROR_OUT_OF_DEVICE_MEMORY: return E_OUTOFMEMORY;
    case VK_ERROR_DEVICE_LOST: return DXGI_ERROR_DEVICE_REMOVED;
    // Negative codes are errors and positive ones are statuses, so an unlisted error becomes
    // E_FAIL and a status counts as success.
    default: return result < 0 ? E_FAIL : S_OK;
    }
}

// Must succeed before the device is used. It returns at the first failure and leaves the cleanup
// of what exists so far to the destructor.
HRESULT VulkanDevice::Open(VkPhysicalDevice chosen, uint32_t family)
{
    physical = chosen;
    queueFamily = family;
    // Kept for MemoryType, which searches these types for each buffer allocation.
    vkGetPhysicalDeviceMemoryProperties(physical, &memory_);

    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queueInfo{};
    queueInfo.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
    queueInfo.queueFamilyIndex = family;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;
    // Reads past a buffer's end give 0 and writes past it are dropped, as shaders expect of
    // this API, wherever the device can guard its buffers.
    VkPhysicalDeviceFeatures offered{}, features{};
    vkGetPhysicalDeviceFeatures(physical, &offered);
    // Enabling a feature the device lacks would make vkCreateDevice fail, so the flag is copied
    // from what is offered.
    features.robustBufferAccess = offered.robustBufferAccess;
    VkDeviceCreateInfo deviceInfo{};
    deviceInfo.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    deviceInfo.queueCreateInfoCount = 1;
    deviceInfo.pQueueCreateInfos = &queueInfo;
    deviceInfo.pEnabledFeatures = &features;
    VkResult result = vkCreateDevice(physical, &deviceInfo, nullptr, &device);
    if (result != VK_SUCCESS) return ResultOf(result);
    vkGetDeviceQueue(device, family, 0, &queue_);

    VkCommandPoolCreateInfo poolInfo{};
    poolInfo.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    // Uploads use short-lived command buffers, which this flag tells the driver. Contexts have
    // pools of their own, so recording there does not compete with uploads.
    poolInfo.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    poolInfo.queueFamilyIndex = family;
    result = vkCreateCommandPool(device, &poolInfo, nullptr, &uploadPool_);
    if (result != VK_SUCCESS) return ResultOf(result);

    VkDescriptorSetLayoutBinding bindings[SHADER_BINDING_COUNT];
    // Builds the layout from the table Dispatch walks when it writes descriptors: t0 becomes
    // binding 1 and u0 binding 4. A new row in the table therefore changes both sides together.
    for (uint32_t i = 0; i < SHADER_BINDING_COUNT; ++i) {
        bindings[i] = VkDescriptorSetLayoutBinding{};
        bindings[i].binding = SHADER_REGISTERS[i].binding;
        bindings[i].descriptorType = DescriptorTypeOf(SHADER_REGISTERS[i]);
        bindings[i].descriptorCount = 1;
        bindings[i].stageFlags = VK_SHADER_STAGE_COMPUTE_BIT;
    }
    VkDescriptorSetLayoutCreateInfo setInfo{};
    setInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    setInfo.bindingCount = SHADER_BINDING_COUNT;
    setInfo.pBindings = bindings;
    result = vkCreateDescriptorSetLayout(device, &setInfo, nullptr, &setLayout);
    if (result != VK_SUCCESS) return ResultOf(result);
    VkPipelineLayoutCreateInfo layoutInfo{};
    layoutInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    layoutInfo.setLayoutCount = 1;
    layoutInfo.pSetLayouts = &setLayout;
    return ResultOf(vkCreatePipelineLayout(device, &layoutInfo, nullptr, &pipelineLayout));
}

VulkanDevice::~VulkanDevice()
{
    // The handle is null if Open failed before or while creating the device; the calls below need
    // a valid one.
    if (device != VK_NULL_HANDLE) {
        // Objects may be destroyed only when the device no longer uses them, and the device itself
        // must go last.
        vkDeviceWaitIdle(device);
        vkDestroyPipelineLayout(device, pipelineLayout, nullptr);
        vkDestroyDescriptorSetLayout(device, setLayout, nullptr);
        vkDestroyCommandPool(device, uploadPool_, nullptr);
        vkDestroyDevice(device, nullptr);
    }
}

// Looks first for a type with the required and preferred flags, then for one with the required
// flags alone. A type with just some of the preferred flags gains nothing by it. If types 1 and 2
// are allowed and both are device local, but type 2 alone is also visible and coherent, a default
// buffer gets 2. Returns -1 if nothing fits.
int32_t VulkanDevice::MemoryType(uint32_t allowedTypes, VkMemoryPropertyFlags required,
                                 VkMemoryPropertyFlags preferred) const
{
    for (VkMemoryPropertyFlags wanted : {required | preferred, required})
        for (uint32_t i = 0; i < memory_.memoryTypeCount; ++i)
            if ((allowedTypes & (1u << i)) && (memory_.memoryTypes[i].propertyFlags & wanted) == wanted)
                return (int32_t)i;
    return -1;
}

// Submits one command buffer and blocks until the fence signals. The fence must be unsignalled on
// entry and is reset after the wait, which lets a context use the same fence again and again.
HRESULT VulkanDevice::Submit(VkCommandBuffer commands, VkFence fence)
{
    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commands;
    {
        // Vulkan requires that one thread at a time uses a queue. The lock ends before the wait,
        // so other threads can submit while this one waits.
        std::lock_guard<std::mutex> hold(queueLock_);
        const VkResult result = vkQueueSubmit(queue_, 1, &submit, fence);
        if (result != VK_SUCCESS) return ResultOf(result);
    }
    const HRESULT waited = ResultOf(vkWaitForFences(device, 1, &fence, VK_TRUE, UINT64_MAX));
    vkResetFences(device, 1, &fence);
    return waited;
}

// Records a short piece of work through the callback, runs it and waits for it. Objects the
// callback refers to need to live only until this returns.
HRESULT VulkanDevice::RunOnce(const std::function<void(VkCommandBuffer)>& record)
{
    VkCommandBufferAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    allocate.commandPool = uploadPool_;
    allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocate.commandBufferCount = 1;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    VkFence fence = VK_NULL_HANDLE;
    VkFenceCreateInfo fenceInfo{};
    fenceInfo.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    // The command pool must not be used by two threads at once, and that includes recording and
    // freeing. The lock is held to the end, so uploads run one after another, and a callback that
    // called RunOnce itself would deadlock.
    std::lock_guard<std::mutex> hold(uploadLock_);
    VkResult result = vkAllocateCommandBuffers(device, &allocate, &commands);
    if (result == VK_SUCCESS) result = vkCreateFence(device, &fenceInfo, nullptr, &fence);
    // If the allocation or the fence failed, recording is skipped and the code below frees what
    // was made.
    HRESULT outcome = ResultOf(result);
    if (SUCCEEDED(outcome)) {
        VkCommandBufferBeginInfo begin{};
        begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
        begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vkBeginCommandBuffer(commands, &begin);
        record(commands);
        outcome = ResultOf(vkEndCommandBuffer(commands));
        if (SUCCEEDED(outcome)) outcome = Submit(commands, fence);
    }
    if (fence != VK_NULL_HANDLE) vkDestroyFence(device, fence, nullptr);
    if (commands != VK_NULL_HANDLE) vkFreeCommandBuffers(device, uploadPool_, 1, &commands);
    return outcome;
}

// Accepts a request for a hardware device with the default adapter and feature level 11_0; the
// creation flags are ignored. Both output pointers may be null: the device is then opened and
// released again, and the result tells whether one is available.
HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, void* software, UINT,
                          const D3D_FEATURE_LEVEL* featureLevels, UINT numFeatureLevels, UINT sdkVersion,
                          ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel,
                          ID3D11DeviceContext** immediateContext)
{
    // Counted before the checks, so refused calls are included.
    ++g_createDeviceCalls;
    if (device) *device = nullptr;
    if (immediateContext) *immediateContext = nullptr;
    if (featureLevel) *featureLevel = (D3D_FEATURE_LEVEL)0;
    if (adapter != nullptr || software != nullptr || sdkVersion != D3D11_SDK_VERSION) return E_INVALIDARG;
    if (driverType != D3D_DRIVER_TYPE_HARDWARE || !WantsLevel11(featureLevels, numFeatureLevels))
        return DXGI_ERROR_UNSUPPORTED;
    // Tested before ProcessInstance, so with the card switched off this call does not load Vulkan.
    if (CardSwitchedOff()) {
        PlatformDebugLog("[D3D11] no device: the graphics card is switched off\n");
        return DXGI_ERROR_UNSUPPORTED;
    }
    const VkInstance instance = ProcessInstance();
    if (instance == VK_NULL_HANDLE) {
        PlatformDebugLog("[D3D11] no device: Vulkan is not available\n");
        return DXGI_ERROR_UNSUPPORTED;
    }
    const Choice choice = ChooseDevice(instance);
    if (choice.physical == VK_NULL_HANDLE) {
        PlatformDebugLog(SoftwareDevicesOffered()
                             ? "[D3D11] no device: no Vulkan device runs 16 x 16 compute groups\n"
                             : "[D3D11] no device: no graphics card runs 16 x 16 compute groups "
                               "(MORVIX_PLATFORM_GPU=any also offers processor devices)\n");
        return DXGI_ERROR_UNSUPPORTED;
    }
    const HRESULT result = OpenDevice(choice, device, immediateContext);
    // On failure the level stays 0, as set at the start.
    if (SUCCEEDED(result) && featureLevel) *featureLevel = D3D_FEATURE_LEVEL_11_0;
    return result;
}
