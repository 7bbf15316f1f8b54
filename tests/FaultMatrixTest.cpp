#include <gtest/gtest.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <omp.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <set>
#include "app/hosting/HostError.h"
#include "app/hosting/Ledger.h"
#include "app/project/ProjectSession.h"
#include "app/output/CameraLayer.h"
#include "app/output/RenderHost.h"
#include "tests/ProjectFixture.h"

using namespace hostapp;

// Under a sanitizer the allocator is the sanitizer's; only the plain build counts allocations.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MORVIX_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define MORVIX_SANITIZED 1
#endif
#endif

namespace {

// Allocations the plug-in's own code makes (not the host's, nor the standard library's on the
// host's behalf) are counted while a base is set, and the one numbered failAt throws bad_alloc.
struct AllocationFaults {
    std::atomic<const void*> pluginBase{nullptr};
    const void* libraryBase = nullptr;  // the C++ library's, whose frames stand for their caller
    std::atomic<long> count{0};
    std::atomic<long> failAt{0};
};
AllocationFaults g_allocations;
thread_local bool t_inspecting = false;

const void* ModuleOf(const void* address)
{
    Dl_info info{};
    return dladdr(address, &info) ? info.dli_fbase : nullptr;
}

// Whether the first frame above the allocator outside the C++ library is the plug-in's. Frames 0
// to 2 are this function, FailThisAllocation and operator new, none of them inlined.
__attribute__((noinline)) bool CalledByPlugin()
{
    void* frames[12];
    const int depth = backtrace(frames, 12);
    for (int i = 3; i < depth; ++i) {
        const void* module = ModuleOf(frames[i]);
        if (module != g_allocations.libraryBase) return module == g_allocations.pluginBase.load();
    }
    return false;
}

[[maybe_unused]] __attribute__((noinline)) bool FailThisAllocation()
{
    if (!g_allocations.pluginBase.load() || t_inspecting) return false;
    t_inspecting = true;
    const bool counted = CalledByPlugin();
    t_inspecting = false;
    return counted && ++g_allocations.count == g_allocations.failAt.load();
}

// Counting and failing the plug-in's allocations for as long as it exists.
struct CountedAllocations {
    explicit CountedAllocations(const Host& host, long failAt)
    {
        static const void* library = [] {
            void* frames[2];
            backtrace(frames, 2);  // loads the unwinder before any allocation is inspected
            void* handle = dlopen("libstdc++.so.6", RTLD_NOW | RTLD_NOLOAD);
            const void* base = handle ? ModuleOf(dlsym(handle, "_ZSt9terminatev")) : nullptr;
            if (handle) dlclose(handle);
            return base;
        }();
        g_allocations.libraryBase = library;
        g_allocations.count = 0;
        g_allocations.failAt = failAt;
        g_allocations.pluginBase = ModuleOf(reinterpret_cast<const void*>(host.plugin.effectMain));
    }
    ~CountedAllocations() { g_allocations.pluginBase = nullptr; }
    long Count() const { return g_allocations.count.load(); }
};

// Particles from an image to a solid, seen through an animated camera with depth of field: a
// render that asks for every service the effect uses.
constexpr const char* PROJECT = R"json({"composition": {"width": 48, "height": 32, "frameRate": 30, "duration": 1},
  "layers": [
    {"name": "Camera", "camera": {"position": {"keys": [[0, [24, 16, -300]], [1, [40, 16, -280]]]},
                                  "pointOfInterest": [24, 16, 0], "depthOfField": true, "aperture": 30}},
    {"name": "A", "source": "a.png"},
    {"name": "B", "solid": [0.2, 0.6, 1, 1], "width": 40, "height": 30}],
  "effect": {"params": {"Source Layer (A)": "A", "Target Layer (B)": "B", "Transform": 40,
    "Swirl Angle": 60, "Turbulence/Amount": 20, "Density": 100, "Size": 3, "Depth of Field": true}}})json";

constexpr A_long FRAME = 7;

struct Render {
    bool rendered = false;
    std::string error;           // the host's report when the render failed
    std::vector<float> pixels;  // the output world, padding included
};

// A started host with the project bound, rendering and keeping what each render reports.
struct Renderer {
    ProjectFolder folder;
    Host host;
    std::optional<ProjectSession> session;
    std::optional<CountedAllocations> allocations;  // while set, the effect's allocations are counted

    Renderer()
    {
        std::vector<uint8_t> image(20 * 12 * 4);
        for (size_t i = 0; i < image.size(); ++i) image[i] = (uint8_t)(i % 4 == 3 ? 255 : i * 7);
        folder.WriteImage("a.png", 20, 12, 4, OIIO::TypeDesc::UINT8, image);
        RegisterCameraLayerKind();
        Project project = LoadProject(folder.Write("p.json", PROJECT));
        StartTestPlugin(host);
        session.emplace(host, std::move(project), std::vector<ParamOverride>{});
        PrepareRenderHost(*session);
    }
    Render Frame()
    {
        Render result;
        try {
            result.pixels = RenderProjectFrame(*session, FRAME, RenderOptions{PixelFormatForDepth(8), Downsample{1, 1}}).storage;
            result.rendered = true;
        } catch (const HostError& error) {
            result.error = error.what();
        }
        return result;
    }
};

bool SamePixels(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// What a fault does to the render: nothing, a fallback that still renders (no camera, no depth of
// field, a layer left out), or a failed render.
enum class Outcome { SAME, FALLBACK, FAILS };

const char* OutcomeName(Outcome outcome)
{
    return outcome == Outcome::SAME ? "the same picture" : outcome == Outcome::FALLBACK ? "a fallback" : "a failure";
}

struct Fault {
    std::string name;
    std::function<void(Renderer&)> inject;  // the faults are cleared after the render
    Outcome expected;
};

// The format query only matters beyond 8 bits, the format assumed without it.
Outcome ExpectedWithout(const std::string& service)
{
    return service == "PF World Suite" || service == "PF_GetPixelFormat" ? Outcome::SAME : Outcome::FALLBACK;
}

// The services one render uses: suites by name, project-suite calls by call and subject.
struct Services {
    std::set<std::string> suites;
    std::set<std::pair<std::string, std::string>> calls;
    long checkouts = 0;
};

Services ServicesOfOneRender(Renderer& renderer)
{
    Services services;
    Host& host = renderer.host;
    const Ledger before = host.ledger;
    host.faults.callFault = [&](const std::string& call, const std::string& subject) {
        services.calls.insert({call, subject});
        return CallFault::NONE;
    };
    renderer.Frame();
    host.faults = HostFaults{};
    for (const auto& [key, count] : host.ledger.suites) {
        auto earlier = before.suites.find(key);
        if (earlier == before.suites.end() || earlier->second.acquired != count.acquired)
            services.suites.insert(key.substr(0, key.find("\" version")).substr(1));
    }
    services.checkouts = host.ledger.checkouts - before.checkouts;
    return services;
}

}  // namespace

#ifndef MORVIX_SANITIZED
void* operator new(std::size_t size)
{
    if (FailThisAllocation()) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
#endif

// Every service a render calls failing in turn: each suite withheld, each project-suite call
// failing or handing back nothing, each checkout refused, handles refused, and (in the plain
// build) each allocation of the effect failing. For each: the render's outcome, nothing left held,
// and the next render exactly as before.
TEST(FaultMatrix, EveryServiceFailingInTurn)
{
    // Two threads keep the bands and their joins while sparing a shared machine some hundred renders.
    const int threadsBefore = omp_get_max_threads();
    omp_set_num_threads(2);
    Services services;
    Render reference;
    [[maybe_unused]] long allocations = 0;  // the effect's own, in the plain build
    {
        Renderer renderer;
        reference = renderer.Frame();
        ASSERT_TRUE(reference.rendered) << reference.error;
        services = ServicesOfOneRender(renderer);
        CountedAllocations counting(renderer.host, 0);
        renderer.Frame();
        allocations = counting.Count();
    }
    ASSERT_FALSE(services.suites.empty());
    ASSERT_GT(services.checkouts, 0);

    std::vector<Fault> faults;
    for (const std::string& suite : services.suites)
        faults.push_back({"suite " + suite + " withheld", [suite](Renderer& r) { r.host.faults.withheldSuites = {suite}; },
                          ExpectedWithout(suite)});
    // A give-back the host refuses leaves the object with the host; the effect cannot do more.
    // Succeeding with nothing is how a host answers a request for a handle it does not have.
    const std::set<std::string> handingBackHandles = {"AEGP_GetNewLayerStream", "AEGP_GetEffectCamera"};
    for (const auto& used : services.calls) {
        const std::string call = used.first, subject = used.second;
        if (call.find("Dispose") != std::string::npos) continue;
        std::vector<CallFault> hows = {CallFault::FAIL};
        if (handingBackHandles.count(call)) hows.push_back(CallFault::YIELD_NOTHING);
        for (CallFault how : hows)
            faults.push_back({call + "(" + subject + (how == CallFault::FAIL ? ") fails" : ") yields nothing"),
                              [call, subject, how](Renderer& r) {
                                  r.host.faults.callFault = [=](const std::string& c, const std::string& s) {
                                      return c == call && s == subject ? how : CallFault::NONE;
                                  };
                              },
                              ExpectedWithout(call)});
    }
    for (long n = 1; n <= services.checkouts; ++n)
        faults.push_back({"checkout " + std::to_string(n) + " refused", [n](Renderer& r) {
                              auto seen = std::make_shared<long>(0);
                              r.host.faults.refuseCheckoutOf = [n, seen](const CheckoutRequest&) { return ++*seen == n; };
                          },
                          Outcome::FALLBACK});
    faults.push_back({"every checkout without pixels", [](Renderer& r) { r.host.faults.checkoutWithoutPixels = true; },
                      Outcome::FALLBACK});
    faults.push_back({"no basic suite", [](Renderer& r) { r.host.faults.noBasicSuite = true; }, Outcome::FALLBACK});
    // A render makes and locks no handles of its own: the records it reads are the host's.
    faults.push_back({"new handles refused", [](Renderer& r) { r.host.faults.refuseNewHandle = true; }, Outcome::SAME});
    faults.push_back({"locks yield nothing", [](Renderer& r) { r.host.faults.lockYieldsNothing = true; }, Outcome::SAME});
#ifndef MORVIX_SANITIZED
    EXPECT_GT(allocations, 0) << "the effect's allocations went uncounted";
    for (long n = 1; n <= allocations; ++n)
        faults.push_back({"allocation " + std::to_string(n) + " of " + std::to_string(allocations) + " fails",
                          [n](Renderer& r) { r.allocations.emplace(r.host, n); }, Outcome::FAILS});
#endif

    // An allocation failure anywhere in the effect fails the render with the internal-error code.
    const std::string allocationError = "the effect returned error " + std::to_string(PF_Err_INTERNAL_STRUCT_DAMAGED);
    Renderer renderer;
    for (const Fault& fault : faults) {
        fault.inject(renderer);
        const Render faulted = renderer.Frame();
        renderer.host.faults = HostFaults{};
        renderer.allocations.reset();
        const Outcome outcome = !faulted.rendered                                 ? Outcome::FAILS
                                : SamePixels(faulted.pixels, reference.pixels) ? Outcome::SAME
                                                                                : Outcome::FALLBACK;
        EXPECT_EQ(OutcomeName(outcome), std::string(OutcomeName(fault.expected))) << fault.name << ": " << faulted.error;
        if (outcome == Outcome::FAILS) {
            EXPECT_NE(faulted.error.find(allocationError), std::string::npos) << fault.name << ": " << faulted.error;
        }
        EXPECT_EQ(Outstanding(renderer.host), std::vector<std::string>{}) << fault.name;
        const Render next = renderer.Frame();
        EXPECT_TRUE(next.rendered && SamePixels(next.pixels, reference.pixels))
            << "the render after " << fault.name << ": " << next.error;
    }
    omp_set_num_threads(threadsBefore);
}
