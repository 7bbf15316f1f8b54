// The host's side of PF_Cmd_RENDER for a project.
#include "app/output/RenderHost.h"
#include "app/hosting/HostError.h"
#include "app/output/RenderSuites.h"

namespace hostapp {

// Renders a project's effect one picture at a time. PrepareRenderHost puts the suites, the
// composition's size and the camera into the host and must run before the first render.
// RenderProjectFrame turns a frame number into a time for RenderProjectTime, which sends the
// command and returns the output only if no check fails.
void PrepareRenderHost(ProjectSession& session)
{
    RegisterRenderSuites(session.host);
    RenderHostState& state = RenderState(session.host);
    const Project& project = session.project;
    state.compWidth = project.composition.width;
    state.compHeight = project.composition.height;
    // The state belongs to the host, so a project without a camera layer must leave this empty.
    state.camera.reset();
    int camera = TopmostCameraLayer(project);
    if (camera >= 0) {
        JsonPlace place = JsonPlace{project.file, ""}.Member("layers").Element((size_t)camera).Member("camera");
        state.camera = ReadCameraLayer(project.layers[(size_t)camera].entry["camera"], place, project.composition);
    }
}

OutputWorld RenderProjectFrame(ProjectSession& session, A_long frame, const RenderOptions& options)
{
    return RenderProjectTime(session, FrameTime(session, frame), 1, options, "rendering frame " + std::to_string(frame));
}

OutputWorld RenderProjectTime(ProjectSession& session, A_long time, A_u_long fineness, const RenderOptions& options,
                              const std::string& what)
{
    Host& host = session.host;
    {
        // Held for this write only: the suite functions lock the host themselves while the effect
        // runs, so the lock must be free again before the command is sent.
        std::lock_guard guard(host.mutex);
        RenderState(host).pixelFormat = options.format;
    }
    FrameCall call(session, time, options, fineness);
    OutputWorld output = MakeOutputWorld(call.outputWidth, call.outputHeight, options.format);
    PF_OutData outData{};
    PF_Err err = SendCommand(host, PF_Cmd_RENDER, call.inData, outData, call.params.data(), &output.world, nullptr);
    if (err != PF_Err_NONE)
        throw HostError(what + ": the effect returned error " + std::to_string(err) +
                        (call.checkoutFailure.empty() ? "" : " (" + call.checkoutFailure + ")"));
    RequireNothingOutstandingWhenIdle(host, what);
    std::vector<std::string> faults = OutputWorldFaults(output);
    if (!faults.empty()) {
        std::string message = what + ": the effect left the output wrong:";
        for (const std::string& fault : faults) message += "\n  " + fault;
        throw HostError(message);
    }
    return output;
}

}  // namespace hostapp
