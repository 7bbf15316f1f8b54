// The host's suites for rendering: the pixel format of a world, the composition camera and
// its streams. Other parts of the host add the functions these records lack to the same
// records (a host offers one copy of each suite).
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include "AE_EffectSuites.h"
#include "AE_GeneralPlug.h"
#include "app/hosting/Host.h"
#include "app/output/CameraLayer.h"

namespace hostapp {

extern PF_WorldSuite2 g_worldSuite;
extern AEGP_PFInterfaceSuite1 g_pfInterfaceSuite;
extern AEGP_StreamSuite11 g_streamSuite;

// A stream handed out by the stream suite: what it is, for the ledger and for injected faults,
// and its value at a composition time (which may throw: the call then fails). Streams of the
// project's editable properties also change it; each change answers the host's error code, and
// a stream without one refuses that change. AEGP_DisposeStream frees it.
struct HostStream {
    std::string description;
    std::function<AEGP_StreamVal2(const A_Time& compTime)> value;
    std::function<A_Err(const AEGP_StreamVal2& value)> setValue = {};
    std::function<A_Err(const std::string& text)> setExpression = {};
    std::function<A_Err(bool enabled)> setExpressionState = {};
};

// The live stream behind a handle, or null.
HostStream* FindHostStream(Host& host, AEGP_StreamRefH stream);

// What the render suites answer, kept on the host under RENDER_HOST_KEY.
struct RenderHostState {
    PF_PixelFormat pixelFormat = PF_PixelFormat_ARGB32;  // every world of the render has the render's depth
    std::optional<CameraLayer> camera;                   // the topmost camera layer, if any
    int compWidth = 0, compHeight = 0;                   // the camera's image plane
    std::map<const void*, std::unique_ptr<HostStream>> streams;  // handed out, not yet disposed
};
extern const char* const RENDER_HOST_KEY;
RenderHostState& RenderState(Host& host);

// Registers "PF World Suite" 2, "AEGP PF Interface Suite" 1 and "AEGP Stream Suite" 11.
void RegisterRenderSuites(Host& host);

// Hands out a stream the effect must dispose (counted by the ledger as a "stream").
AEGP_StreamRefH NewHostStream(Host& host, HostStream stream);
// The effect's camera layer handle, or null without a camera.
AEGP_LayerH CameraLayerHandle(Host& host);

}  // namespace hostapp
