/*
 * Prepares what one call into the effect needs: its input data, a filled copy of the parameters,
 * and an answer for parameters the effect checks out at other times. FillParamAt serves both the
 * parameters passed at the start and the later checkouts, so both follow the same rules. Layer
 * pixels and interpolated records made on the way belong to the FrameCall and last as long as it
 * does, so the effect may use them until the call is destroyed.
 */
#include "app/project/FrameCall.h"
#include <cmath>
#include "app/customlayer/CustomLayerSuites.h"
#include "app/expressions/ProjectExpressions.h"
#include "app/hosting/ArbValues.h"
#include "app/project/Keyframes.h"
#include "app/project/ProjectError.h"

namespace hostapp {

namespace {

// A time scale of 0 gives time 0 instead of a division by zero.
double SecondsOf(A_long whatTime, A_u_long timeScale) { return timeScale ? (double)whatTime / (double)timeScale : 0.0; }

void FillLayer(FrameCall& call, PF_ParamIndex index, A_long whatTime, A_u_long timeScale, PF_ParamDef& param)
{
    // Assigning the layer below overwrites the whole structure, the default included, so that is
    // saved and put back. A parameter set to no layer gets an empty structure.
    const A_long dephault = param.u.ld.dephault;
    const int layer = LayerParamAt(call.session, index, SecondsOf(whatTime, timeScale));
    param.u.ld = layer == LAYER_NONE ? PF_LayerDef{} : LayerAt(call, layer, whatTime, timeScale);
    param.u.ld.dephault = dephault;
}

// The record between the keys around a time, interpolated by the effect where it falls between two.
PF_ArbitraryH RecordAt(FrameCall& call, PF_ParamIndex index, double seconds)
{
    const std::vector<PF_ArbitraryH>& handles = call.session.recordHandles.at(index);
    const ParamTrack* track = FindTrack(call.session, index);
    if (!track) return handles.front();
    const KeySegment s = EasedSegment(track->keys, seconds);
    // On a key, the session's own handle is lent out and must not be disposed of here.
    if (s.fraction == 0.0) return handles[s.left];
    PF_ArbitraryH value = InterpArbValue(call.session.host, index, handles[s.left], handles[s.right], s.fraction);
    // A record made between keys is noted with the call, which disposes of it at the end; the
    // session knows nothing of it.
    if (value) call.ownedRecords.emplace_back(index, value);
    return value;
}

// Runs in the destructor and while a constructor failure is being passed on, where a further
// exception would end the program.
void DisposeOwnedRecords(FrameCall& call) noexcept
{
    for (auto& [index, handle] : call.ownedRecords) DisposeRecordQuietly(call.session.host, index, handle);
    call.ownedRecords.clear();
}

}  // namespace

// Parameter 0 is always the layer the effect sits on. Otherwise the key that holds at this time
// decides, and without a track the effect's default does: either its own layer or none.
int LayerParamAt(const ProjectSession& s, PF_ParamIndex index, double seconds)
{
    if (index == 0) return s.project.effectLayer;
    if (const ParamTrack* track = FindTrack(s, index)) return HeldKey(track->keys, seconds).layer;
    const bool myself = s.effect.defs[(size_t)index].u.ld.dephault == PF_LayerDefault_MYSELF;
    return myself ? s.project.effectLayer : LAYER_NONE;
}

// Reads one factor for both axes or one for each: "2" gives 2 and 2, "2,4" gives 2 across and 4
// down.
Downsample ParseDownsample(const std::string& text)
{
    // Larger factors leave a 1080-line frame a few pixels tall; nothing gains from more.
    constexpr int MOST = 256;
    auto whole = [&](const std::string& part) {
        size_t used = 0;
        int n = 0;
        try {
            n = std::stoi(part, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // stoi stops at the first character it cannot use, so comparing the used length with the
        // whole text refuses "2x". Text that is no number, or too large for an int, arrives here
        // with 0 used.
        if (used == 0 || used != part.size() || n < 1 || n > MOST)
            throw ProjectError("--downsample", text, "expected N or X,Y, whole numbers from 1 to " + std::to_string(MOST));
        return n;
    };
    const size_t comma = text.find(',');
    if (comma == std::string::npos) {
        const int n = whole(text);
        return Downsample{n, n};
    }
    return Downsample{whole(text.substr(0, comma)), whole(text.substr(comma + 1))};
}

PF_PixelFormat PixelFormatForDepth(int depth)
{
    if (depth == 8) return PF_PixelFormat_ARGB32;
    if (depth == 16) return PF_PixelFormat_ARGB64;
    if (depth == 32) return PF_PixelFormat_ARGB128;
    throw ProjectError("--depth", std::to_string(depth), "expected 8, 16 or 32");
}

// Writes only the value of the parameter and leaves its other fields, so param should start as a
// copy of the definition. Types without a case stay as they were.
void FillParamAt(FrameCall& call, PF_ParamIndex index, A_long whatTime, A_u_long timeScale, PF_ParamDef& param)
{
    const double seconds = SecondsOf(whatTime, timeScale);
    const PF_ParamDef& def = call.session.effect.defs[(size_t)index];
    const ParamTrack* track = FindTrack(call.session, index);
    switch (def.param_type) {
    case PF_Param_FLOAT_SLIDER:
        param.u.fs_d.value = track ? ParamNumberAt(call.session, *track, seconds) : (double)def.u.fs_d.dephault;
        break;
    case PF_Param_ANGLE:
        // The track's number is already in 16.16 units, so it is only rounded: 45.5 degrees is
        // 2981888.
        param.u.ad.value = track ? (PF_Fixed)std::llround(ParamNumberAt(call.session, *track, seconds)) : def.u.ad.dephault;
        break;
    case PF_Param_POPUP:
        param.u.pd.value = track ? (PF_ParamValue)HeldKey(track->keys, seconds).number : def.u.pd.dephault;
        break;
    case PF_Param_CHECKBOX:
        param.u.bd.value = track ? (PF_ParamValue)HeldKey(track->keys, seconds).number : def.u.bd.dephault;
        break;
    case PF_Param_LAYER:
        FillLayer(call, index, whatTime, timeScale, param);
        break;
    case PF_Param_ARBITRARY_DATA:
        param.u.arb_d.value = RecordAt(call, index, seconds);
        break;
    default:
        break;
    }
}

// A decoded image is handed over itself at full resolution; a downsampled render gets a copy of
// every N-th pixel, a solid a buffer filled with its colour, a frame without an image a
// transparent one.
const PF_LayerDef& LayerAt(FrameCall& call, int layer, A_long whatTime, A_u_long timeScale)
{
    const ProjectLayer& source = call.session.project.layers[(size_t)layer];
    const PF_PixelFormat format = call.options.format;
    const Downsample ds = call.options.downsample;
    std::shared_ptr<const SourceImage> image = source.frames ? source.frames(whatTime, timeScale, format) : nullptr;
    // The image's address is part of the key because a moving layer shows different images at
    // different times within one call. Solids and empty layers have a null address and share one
    // buffer per layer.
    const std::pair<int, const void*> key(layer, image.get());
    auto found = call.buffers.find(key);
    if (found != call.buffers.end()) return found->second.world;
    LayerBuffer& buffer = call.buffers[key];
    if (image) {
        // Keeping the image here holds its pixels in place for a world that points straight at
        // them, and stops its address from being reused by another image under the same key.
        call.images.push_back(image);
        if (ds.x == 1 && ds.y == 1)
            buffer.world = image->pixels.world;
        else
            DownsampleLayerBuffer(buffer, image->pixels, format, ds);
    } else if (source.solid) {
        FillSolidBuffer(buffer, source.width, source.height, source.solid->data(), format, ds);
    } else {
        AllocateLayerBuffer(buffer, source.width, source.height, format, ds);
    }
    return buffer.world;
}

// Describes the project at full size and in its own time units; the FrameCall constructor adjusts
// the copy for downsampling and finer time.
PF_InData ProjectInData(ProjectSession& session, A_long currentTime)
{
    const ProjectLayer& effectLayer = session.project.layers[(size_t)session.project.effectLayer];
    PF_InData in = BaseInData(session.host);
    in.current_time = currentTime;
    in.time_step = session.time.timeStep;
    in.local_time_step = session.time.timeStep;
    in.time_scale = session.time.timeScale;
    in.total_time = session.totalTime;
    in.width = effectLayer.width;
    in.height = effectLayer.height;
    return in;
}

// fineness splits the time units without changing any duration: a step of 1 at scale 25 with
// fineness 4 becomes 4 at scale 100, still 0.04 s. currentTime must already be in the finer units,
// since it is read against the multiplied scale.
FrameCall::FrameCall(ProjectSession& session_, A_long currentTime, const RenderOptions& options_, A_u_long fineness)
    : session(session_), options(options_)
{
    Host& host = session.host;
    const ProjectLayer& effectLayer = session.project.layers[(size_t)session.project.effectLayer];
    outputWidth = DownsampledSize(effectLayer.width, options.downsample.x);
    outputHeight = DownsampledSize(effectLayer.height, options.downsample.y);

    inData = ProjectInData(session, currentTime);
    inData.time_step *= (A_long)fineness;
    inData.local_time_step *= (A_long)fineness;
    inData.time_scale *= fineness;
    inData.total_time *= (A_long)fineness;
    // The extent is in downsampled pixels, while width and height in the input data keep the
    // layer's full size.
    inData.extent_hint = PF_Rect{0, 0, outputWidth, outputHeight};
    inData.downsample_x = PF_RationalScale{1, (A_u_long)options.downsample.x};
    inData.downsample_y = PF_RationalScale{1, (A_u_long)options.downsample.y};

    try {
        values = session.effect.defs;
        for (size_t i = 0; i < values.size(); ++i)
            FillParamAt(*this, (PF_ParamIndex)i, currentTime, inData.time_scale, values[i]);
    } catch (...) {
        // The destructor does not run when the constructor throws, so records already interpolated
        // are released here.
        DisposeOwnedRecords(*this);
        throw;
    }
    // The pointers lead into values, which must not be resized from here on.
    for (PF_ParamDef& value : values) params.push_back(&value);

    // A project bound for a whole run of frames stays bound for the others rendered meanwhile.
    {
        std::lock_guard guard(host.mutex);
        // Remembers whether this call did the binding, so that the destructor undoes only its own.
        // The test and the binding share one lock, so two calls cannot both find nothing bound.
        boundProject = !CustomLayerState(host).session;
        if (boundProject) BindCustomLayerProject(host, &session);
    }
    // Nothing may be thrown through the effect's entry point: a failure becomes a refused checkout.
    checkouts.emplace([this](Host&, const CheckoutRequest& request, PF_ParamDef& param) {
        try {
            FillParamAt(*this, request.index, request.whatTime, request.timeScale, param);
            return PF_Err_NONE;
        } catch (const std::exception& failure) {
            checkoutFailure = failure.what();
            return PF_Err_INTERNAL_STRUCT_DAMAGED;
        }
    });
}

FrameCall::~FrameCall()
{
    // The handler goes first, because it could otherwise still fill parameters from records that
    // are released below.
    checkouts.reset();
    if (boundProject) {
        std::lock_guard guard(session.host.mutex);
        BindCustomLayerProject(session.host, nullptr);
    }
    DisposeOwnedRecords(*this);
}

}  // namespace hostapp
