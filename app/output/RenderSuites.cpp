// The host's suites for rendering: pixel format, camera and camera streams.
#include "app/output/RenderSuites.h"
#include "app/hosting/HostServices.h"
#include <algorithm>
#include <limits>
#include "app/customlayer/CustomLayerSuites.h"
#include "app/press/EditSuites.h"

namespace hostapp {

// Answers the effect's calls about pixel format, camera and streams while a command runs. Each
// callback locks the current host, checks its arguments, lets FaultAnswer reply in its place, and
// only then reads the RenderHostState stored under this key. Streams and their values are entered
// in the host's ledger when handed out and struck off when disposed of, so a forgotten one can be
// noticed. The tables near the end put the callbacks in the order the suites expect, and
// RegisterRenderSuites offers them.
const char* const RENDER_HOST_KEY = "render";

namespace {

// The ledger files entries by kind, so a handle must be dropped under the kind it was held with.
const char* const STREAM_KIND = "stream";
const char* const STREAM_VALUE_KIND = "stream value";

// A zero scale gives 0 seconds instead of a division by zero.
double Seconds(const A_Time& time) { return time.scale ? (double)time.value / (double)time.scale : 0.0; }

// The host running the command, locked, when effect_ref names it.
LockedHost HostOf(PF_ProgPtr effectRef)
{
    // The lock is moved out to the caller, which holds it for its whole callback. A reference to
    // another host gives an empty result, which the callers answer with a parameter error.
    LockedHost host = LockCurrentHost();
    return host && effectRef == static_cast<PF_ProgPtr>(host.host) ? std::move(host) : LockedHost{};
}

// The world is tested for null but not examined: the answer is the format RenderProjectTime stored
// last. Frames rendered at the same time must therefore share one format.
PF_Err GetPixelFormat(const PF_EffectWorld* world, PF_PixelFormat* format)
{
    LockedHost host = LockCurrentHost();
    if (!host || !world || !format) return PF_Err_BAD_CALLBACK_PARAM;
    // A non-zero answer becomes the one error code used here, and a zero answer reports success
    // without writing the format.
    if (auto answer = FaultAnswer(*host, "PF_GetPixelFormat")) return *answer ? PF_Err_BAD_CALLBACK_PARAM : PF_Err_NONE;
    *format = RenderState(*host).pixelFormat;
    return PF_Err_NONE;
}

// The effect layer starts at composition time 0, so its times are composition times.
A_Err ConvertEffectToCompTime(PF_ProgPtr effectRef, A_long whatTime, A_u_long timeScale, A_Time* compTime)
{
    LockedHost host = HostOf(effectRef);
    if (!host || !compTime) return A_Err_PARAMETER;
    if (auto answer = FaultAnswer(*host, "AEGP_ConvertEffectToCompTime")) return *answer;
    *compTime = A_Time{whatTime, timeScale};
    return A_Err_NONE;
}

// Having no camera is not an error: the handle is then null and the call succeeds. The time is
// required but does not affect the answer.
A_Err GetEffectCamera(PF_ProgPtr effectRef, const A_Time* compTime, AEGP_LayerH* cameraLayer)
{
    LockedHost host = HostOf(effectRef);
    if (!host || !compTime || !cameraLayer) return A_Err_PARAMETER;
    if (auto answer = FaultAnswer(*host, "AEGP_GetEffectCamera", "", cameraLayer)) return *answer;
    *cameraLayer = CameraLayerHandle(*host);
    return A_Err_NONE;
}

A_Err GetEffectCameraMatrix(PF_ProgPtr effectRef, const A_Time* compTime, A_Matrix4* matrix, A_FpLong* distance,
                            A_short* planeWidth, A_short* planeHeight)
{
    LockedHost host = HostOf(effectRef);
    if (!host || !compTime || !matrix || !distance || !planeWidth || !planeHeight) return A_Err_PARAMETER;
    if (auto answer = FaultAnswer(*host, "AEGP_GetEffectCameraMatrix")) return *answer;
    RenderHostState& state = RenderState(*host);
    // Without a camera there is no matrix to give, so this fails where GetEffectCamera succeeds
    // with a null handle.
    if (!state.camera) return A_Err_GENERIC;
    CameraState camera = CameraAt(*state.camera, Seconds(*compTime));
    *matrix = CameraMatrix(camera.position, camera.pointOfInterest);
    *distance = camera.zoom;
    // The plane's size travels in 16-bit signed numbers, so a composition 40000 wide is reported
    // as 32767 instead of wrapping to a negative value.
    const int largest = std::numeric_limits<A_short>::max();
    *planeWidth = (A_short)std::min(state.compWidth, largest);
    *planeHeight = (A_short)std::min(state.compHeight, largest);
    return A_Err_NONE;
}

// The camera's one-dimensional streams the effect reads for depth of field.
std::optional<HostStream> CameraStream(const CameraLayer& camera, AEGP_LayerStream which)
{
    // Builds a stream that works out the camera afresh at each time asked for and picks one number
    // from it. It refers to the camera without copying it, so the stream must not be read after
    // the camera is reset.
    auto number = [&camera](std::string name, double (*field)(const CameraState&)) {
        return HostStream{"camera " + name, [&camera, field](const A_Time& t) {
                              AEGP_StreamVal2 v{};
                              v.one_d = field(CameraAt(camera, Seconds(t)));
                              return v;
                          }};
    };
    switch (which) {
    case AEGP_LayerStream_DEPTH_OF_FIELD:
        return number("depth of field", [](const CameraState& c) { return c.depthOfField ? 1.0 : 0.0; });
    case AEGP_LayerStream_FOCUS_DISTANCE:
        return number("focus distance", [](const CameraState& c) { return c.focusDistance; });
    case AEGP_LayerStream_APERTURE:
        return number("aperture", [](const CameraState& c) { return c.aperture; });
    case AEGP_LayerStream_ZOOM:
        return number("zoom", [](const CameraState& c) { return c.zoom; });
    // GetNewLayerStream turns the empty result into a parameter error.
    default:
        return std::nullopt;
    }
}

// The camera's streams, or a null layer's transform streams.
A_Err GetNewLayerStream(AEGP_PluginID, AEGP_LayerH layer, AEGP_LayerStream which, AEGP_StreamRefH* stream)
{
    LockedHost host = LockCurrentHost();
    if (!host || !stream) return A_Err_PARAMETER;
    *stream = nullptr;
    // Has to come before the comparison below: without a camera CameraLayerHandle is null too, so
    // a null layer would match and an empty camera would be read.
    if (!layer) return A_Err_PARAMETER;
    std::optional<HostStream> found;
    if (layer == CameraLayerHandle(*host)) {
        if (auto answer = FaultAnswer(*host, "AEGP_GetNewLayerStream", "camera", stream)) return *answer;
        found = CameraStream(*RenderState(*host).camera, which);
    } else {
        if (auto answer = FaultAnswer(*host, "AEGP_GetNewLayerStream", LayerNameOf(*host, layer), stream)) return *answer;
        found = NullLayerStream(*host, layer, which);
    }
    if (!found) return A_Err_PARAMETER;
    *stream = NewHostStream(*host, std::move(*found));
    return A_Err_NONE;
}

A_Err DisposeStream(AEGP_StreamRefH stream)
{
    LockedHost host = LockCurrentHost();
    if (!host) return A_Err_PARAMETER;
    // The stream is looked up only for its description. A fault is answered before anything is
    // released, so the stream then remains held.
    if (const HostStream* found = FindHostStream(*host, stream))
        if (auto answer = FaultAnswer(*host, "AEGP_DisposeStream", found->description)) return *answer;
    // Fails for a handle that is not held, so disposing twice gives an error and leaves the map
    // alone.
    if (!LedgerDrop(*host, STREAM_KIND, stream)) return A_Err_PARAMETER;
    RenderState(*host).streams.erase(stream);
    return A_Err_NONE;
}

A_Err GetNewStreamValue(AEGP_PluginID, AEGP_StreamRefH stream, AEGP_LTimeMode, const A_Time* time, A_Boolean,
                        AEGP_StreamValue2* value)
{
    LockedHost host = LockCurrentHost();
    if (!host || !time || !value) return A_Err_PARAMETER;
    const HostStream* hostStream = FindHostStream(*host, stream);
    if (!hostStream) return A_Err_PARAMETER;
    if (auto answer = FaultAnswer(*host, "AEGP_GetNewStreamValue", hostStream->description)) return *answer;
    value->streamH = stream;
    // An exception must not pass into the effect through this C interface, so it becomes an error
    // code.
    try {
        value->val = hostStream->value(*time);
    } catch (const std::exception&) {
        return A_Err_GENERIC;  // an expression that fails at this time
    }
    // Held only after success, so a failed call leaves nothing to dispose of. The key is the
    // address of the caller's struct, and DisposeStreamValue must be given that same address.
    LedgerHold(*host, STREAM_VALUE_KIND, value, "value of " + hostStream->description);
    return A_Err_NONE;
}

A_Err DisposeStreamValue(AEGP_StreamValue2* value)
{
    LockedHost host = LockCurrentHost();
    if (!host || !LedgerDrop(*host, STREAM_VALUE_KIND, value)) return A_Err_PARAMETER;
    return A_Err_NONE;
}

}  // namespace

PF_WorldSuite2 g_worldSuite = {nullptr, nullptr, GetPixelFormat};
AEGP_PFInterfaceSuite1 g_pfInterfaceSuite = {HostGetEffectLayer, HostGetNewEffectForEffect, ConvertEffectToCompTime,
                                             GetEffectCamera, GetEffectCameraMatrix};
AEGP_StreamSuite11 g_streamSuite = {GetNewLayerStream, HostGetNewEffectStreamByIndex, DisposeStream, GetNewStreamValue,
                                    DisposeStreamValue, HostSetStreamValue, HostSetExpressionState, HostSetExpression};

RenderHostState& RenderState(Host& host) { return HostExtension<RenderHostState>(host, RENDER_HOST_KEY); }

void RegisterRenderSuites(Host& host)
{
    RegisterSuite(host, kPFWorldSuite, kPFWorldSuiteVersion2, &g_worldSuite);
    RegisterSuite(host, kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1, &g_pfInterfaceSuite);
    RegisterSuite(host, kAEGPStreamSuite, kAEGPStreamSuiteVersion11, &g_streamSuite);
    RegisterCustomLayerSuites(host);
}

// The handle is the address of the heap object. Moving the pointer into the map does not move the
// object, so the handle stays good as the map grows.
AEGP_StreamRefH NewHostStream(Host& host, HostStream stream)
{
    auto made = std::make_unique<HostStream>(std::move(stream));
    AEGP_StreamRefH handle = reinterpret_cast<AEGP_StreamRefH>(made.get());
    LedgerHold(host, STREAM_KIND, handle, made->description);
    RenderState(host).streams[handle] = std::move(made);
    return handle;
}

// Null for an unknown handle. The map keeps ownership, so the pointer is good only until
// DisposeStream erases the entry.
HostStream* FindHostStream(Host& host, AEGP_StreamRefH stream)
{
    auto& streams = RenderState(host).streams;
    auto found = streams.find(stream);
    return found == streams.end() ? nullptr : found->second.get();
}

// The address of the camera inside the state, so it needs no disposal and can be recognised by
// comparing. Null when the project has no camera.
AEGP_LayerH CameraLayerHandle(Host& host)
{
    RenderHostState& state = RenderState(host);
    return state.camera ? reinterpret_cast<AEGP_LayerH>(&*state.camera) : nullptr;
}

}  // namespace hostapp
