// The host's side of PF_Cmd_RENDER for a project: suites, camera, output world, and the
// checks after every frame.
#pragma once
#include <string>
#include "app/output/OutputWorld.h"
#include "app/project/FrameCall.h"

namespace hostapp {

// Offers the render suites and the project's topmost camera layer; call once per session.
void PrepareRenderHost(ProjectSession& session);
// Sends PF_Cmd_RENDER for frame n with a fresh sentinel-filled output world of the effect
// layer's size at the render's resolution and depth. Throws HostError when the effect fails,
// leaves anything borrowed (a suite, a checkout, a stream) or leaves the output unwritten.
OutputWorld RenderProjectFrame(ProjectSession& session, A_long frame, const RenderOptions& options);
// The same at any moment: time in ticks of a clock fineness times finer than the composition's
// (the host hands the effect that finer time scale); what names the render in errors.
OutputWorld RenderProjectTime(ProjectSession& session, A_long time, A_u_long fineness, const RenderOptions& options,
                              const std::string& what);

}  // namespace hostapp
