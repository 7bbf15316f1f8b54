// Everything one effect command for one frame needs, filled as the host would: in_data for
// the frame's time, the parameter array at that time, the input layer, and layer checkouts.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "app/project/LayerBuffer.h"
#include "app/project/ProjectSession.h"

namespace hostapp {

struct RenderOptions {
    PF_PixelFormat format = PF_PixelFormat_ARGB32;  // the render's depth, for every layer handed over
    Downsample downsample;
};

// --downsample N or X,Y, each a whole number from 1; throws ProjectError naming the text.
Downsample ParseDownsample(const std::string& text);

// PF_PixelFormat of --depth 8, 16 or 32; throws ProjectError for any other.
PF_PixelFormat PixelFormatForDepth(int depth);

// While it exists, the host's checkout_param hands out the project's layers at the render's
// depth and resolution; the destructor disposes what the call made and removes the hooks.
// Send the command with inData, params.data() and an output world of outputWidth x outputHeight,
// then check the host's ledger: a layer left checked out is a fault.
// A fineness above 1 hands the effect a clock that many times finer than the composition's
// (currentTime counts its ticks), for moments between frames.
struct FrameCall {
    FrameCall(ProjectSession& session, A_long currentTime, const RenderOptions& options, A_u_long fineness = 1);
    ~FrameCall();
    FrameCall(const FrameCall&) = delete;
    FrameCall& operator=(const FrameCall&) = delete;

    ProjectSession& session;
    RenderOptions options;
    PF_InData inData{};
    std::vector<PF_ParamDef> values;   // the 88 parameters at the frame's time; values[0] is the input layer
    std::vector<PF_ParamDef*> params;  // pointers into values, the command's params argument
    A_long outputWidth = 0;            // the effect layer's size at the render's resolution
    A_long outputHeight = 0;

    // Layer buffers handed over in this call, by layer and frame image (null: a solid or a
    // transparent frame); at full resolution a decoded image's buffer is the image's own.
    std::map<std::pair<int, const void*>, LayerBuffer> buffers;
    std::vector<std::shared_ptr<const SourceImage>> images;  // held so no key's address is reused
    std::vector<std::pair<PF_ParamIndex, PF_ArbitraryH>> ownedRecords;  // interpolated for this call
    std::string checkoutFailure;  // why a checkout was refused (an unreadable frame), for the command's error
    bool boundProject = false;    // this call bound the project to the custom layer suites
    std::optional<ThreadCheckoutScope> checkouts;  // the checkouts of the commands this thread sends
};

// in_data for a command on the project at a time (in time-scale units): BaseInData with the
// composition's time base and the effect layer's full size.
PF_InData ProjectInData(ProjectSession& session, A_long currentTime);

// A parameter's value at a time, as the host fills a PF_ParamDef: float slider value, angle
// in 16.16 fixed, popup choice, checkbox, layer buffer (data null for no layer), record handle.
void FillParamAt(FrameCall& call, PF_ParamIndex index, A_long whatTime, A_u_long timeScale, PF_ParamDef& param);

// The project layer a layer parameter shows at a time (seconds), or LAYER_NONE.
int LayerParamAt(const ProjectSession& session, PF_ParamIndex index, double seconds);

// The buffer of a project layer at a time, made once per call.
const PF_LayerDef& LayerAt(FrameCall& call, int layer, A_long whatTime, A_u_long timeScale);

}  // namespace hostapp
