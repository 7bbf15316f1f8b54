/*
 * Lets the effect edit the open project through host calls: add a null layer, switch its 3D state,
 * and set transform values and expressions. The calls lock the current host, check their handles,
 * let fault injection answer, and only then act. Changes go through RunEdit, which needs a session
 * bound for editing and turns exceptions into error codes. Number parameters and null-layer
 * transforms become HostStream objects whose functions read and write the project, and StreamCall
 * leads the effect's stream calls to them.
 */
#include "app/press/EditSuites.h"
#include "app/customlayer/CustomLayerSuites.h"
#include "app/expressions/ProjectExpressions.h"
#include "app/hosting/HostServices.h"
#include "app/project/Keyframes.h"
#include "app/project/ProjectEdits.h"
#include "app/project/ProjectError.h"

namespace hostapp {

namespace {

// A value of 45 at scale 30 is 1.5 seconds; a zero scale gives 0 rather than a division by zero.
double Seconds(const A_Time& time) { return time.scale ? (double)time.value / (double)time.scale : 0.0; }

// The session a command may edit: bound, and bound for editing (never during a render).
ProjectSession* EditableSession(Host& host)
{
    CustomLayerHostState& state = CustomLayerState(host);
    return state.editable ? state.session : nullptr;
}

// Runs an edit of the project, answering the host's error code: a refused edit is
// A_Err_PARAMETER, running out of memory A_Err_ALLOC.
template <typename Edit>
A_Err RunEdit(Host& host, Edit edit)
{
    ProjectSession* session = EditableSession(host);
    // A session that is bound but not editable ends here too, so lookups may succeed where edits
    // answer A_Err_GENERIC.
    if (!session) return A_Err_GENERIC;
    try {
        edit(*session);
        return A_Err_NONE;
    } catch (const ProjectError&) {
        return A_Err_PARAMETER;
    } catch (const std::bad_alloc&) {
        return A_Err_ALLOC;
    } catch (...) {
        return A_Err_GENERIC;  // nothing may be thrown through the effect's calls
    }
}

// Reading needs only a bound session, not an editable one, so this does not go through RunEdit.
// Only the bound composition's own handle is accepted.
A_Err GetItemFromComp(AEGP_CompH compH, AEGP_ItemH* itemPH)
{
    LockedHost host = LockCurrentHost();
    if (!host || !itemPH) return A_Err_PARAMETER;
    CustomLayerHostState& state = CustomLayerState(*host);
    if (!state.session || compH != BoundCompHandle(state)) return A_Err_PARAMETER;
    if (auto answer = FaultAnswer(*host, "AEGP_GetItemFromComp", "", itemPH)) return *answer;
    *itemPH = BoundCompItemHandle(state);
    return A_Err_NONE;
}

A_Err CreateNullInComp(const A_UTF16Char* utf_nameZ, AEGP_CompH parent_compH, const A_Time*, AEGP_LayerH* new_null_solidPH)
{
    LockedHost host = LockCurrentHost();
    if (!host || !utf_nameZ || !new_null_solidPH) return A_Err_PARAMETER;
    CustomLayerHostState& state = CustomLayerState(*host);
    if (!state.session || parent_compH != BoundCompHandle(state)) return A_Err_PARAMETER;
    const std::string name = Utf8FromUtf16(utf_nameZ);
    // Fault injection is asked before the edit, so an injected error leaves the project without a
    // new layer.
    if (auto answer = FaultAnswer(*host, "AEGP_CreateNullInComp", name, new_null_solidPH)) return *answer;
    // Our nulls last as long as the composition, so a duration asked for changes nothing.
    const A_Err err = RunEdit(*host, [&](ProjectSession& session) {
        // The slot is added after the layer, so a refused layer leaves the slots as they were.
        // Both go on top: a layer at index 2 moves to 3, and the new null is index 0, whose handle
        // is returned below.
        AddNullLayer(session, name);
        AddTopLayerSlot(state);
    });
    if (err == A_Err_NONE) *new_null_solidPH = BoundLayerHandle(state, 0);
    return err;
}

// The initialisers are positional and must keep the order of the suite's function pointers. The
// table lives as long as the program, because registration hands out its address.
const AEGP_CompSuite25 g_compSuite = {GetItemFromComp, CreateNullInComp};

std::optional<TransformProperty> TransformOfStream(AEGP_LayerStream which)
{
    switch (which) {
    case AEGP_LayerStream_POSITION:
        return TRANSFORM_POSITION;
    case AEGP_LayerStream_SCALE:
        return TRANSFORM_SCALE;
    case AEGP_LayerStream_ROTATE_X:
        return TRANSFORM_X_ROTATION;
    case AEGP_LayerStream_ROTATE_Y:
        return TRANSFORM_Y_ROTATION;
    case AEGP_LayerStream_ROTATION:
        return TRANSFORM_Z_ROTATION;
    default:
        return std::nullopt;
    }
}

// The property a stream of a null layer stands for, found afresh at each use: a layer put on top
// since the stream was made moves the others down.
std::optional<PropertyRef> NullProperty(Host& host, AEGP_LayerH layer, TransformProperty property)
{
    const int index = BoundLayerIndex(CustomLayerState(host), layer);
    if (index < 0) return std::nullopt;
    // The -1 stands where NumberParamStream puts a parameter index: this property belongs to a
    // layer instead.
    return PropertyRef{-1, index, property};
}

// The change a stream's expression calls make, through the property the stream stands for.
void AddExpressionSetters(HostStream& stream, Host& host, std::function<std::optional<PropertyRef>()> property)
{
    // property is copied into both functions and asked at the time of each call, so the edit
    // reaches the layer's present index. The host is held by reference and must outlive the
    // stream.
    stream.setExpression = [&host, property](const std::string& text) {
        const std::optional<PropertyRef> ref = property();
        if (!ref) return A_Err_PARAMETER;
        return RunEdit(host, [&](ProjectSession& session) { SetExpression(session, *ref, text); });
    };
    stream.setExpressionState = [&host, property](bool enabled) {
        const std::optional<PropertyRef> ref = property();
        if (!ref) return A_Err_PARAMETER;
        return RunEdit(host, [&](ProjectSession& session) { SetExpressionEnabled(session, *ref, enabled); });
    };
}

// What a stream call acts on, for injected faults: the stream's description.
template <typename Call>
A_Err StreamCall(AEGP_StreamRefH streamH, const char* name, Call call)
{
    // The lock stays held until call has returned, covering both the lookup and the use of the
    // stream.
    LockedHost host = LockCurrentHost();
    if (!host) return A_Err_PARAMETER;
    HostStream* stream = FindHostStream(*host, streamH);
    if (!stream) return A_Err_PARAMETER;
    if (auto answer = FaultAnswer(*host, name, stream->description)) return *answer;
    return call(*stream);
}

}  // namespace

void RegisterEditSuites(Host& host) { RegisterSuite(host, kAEGPCompSuite, kAEGPCompSuiteVersion25, &g_compSuite); }

// Expects text that is not null and ends with a zero unit. Surrogate pairs are joined into one
// code point and a lone surrogate becomes U+FFFD, so the result is well-formed UTF-8 even when the
// input is broken UTF-16.
std::string Utf8FromUtf16(const A_UTF16Char* text)
{
    std::string out;
    for (const A_UTF16Char* p = text; *p; ++p) {
        uint32_t c = *p;
        // Reading p[1] stays within the text: after the last unit it is the terminator, which
        // fails the range test. For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600, written below as F0 9F 98 80.
        if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t)(p[1] - 0xDC00);
            ++p;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += (char)c;
        } else if (c < 0x800) {
            out += (char)(0xC0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += (char)(0xE0 | (c >> 12));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        } else {
            out += (char)(0xF0 | (c >> 18));
            out += (char)(0x80 | ((c >> 12) & 0x3F));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A handle that matches no bound layer gives an empty name. A found index is taken to mean that a
// session is bound, so state.session is used without a test of its own.
std::string LayerNameOf(Host& host, AEGP_LayerH layer)
{
    CustomLayerHostState& state = CustomLayerState(host);
    const int index = BoundLayerIndex(state, layer);
    return index < 0 ? "" : state.session->project.layers[(size_t)index].name;
}

A_Err HostSetLayerFlag(AEGP_LayerH layerH, AEGP_LayerFlags single_flag, A_Boolean valueB)
{
    LockedHost host = LockCurrentHost();
    if (!host) return A_Err_PARAMETER;
    const int layer = BoundLayerIndex(CustomLayerState(*host), layerH);
    if (layer < 0) return A_Err_PARAMETER;
    if (auto answer = FaultAnswer(*host, "AEGP_SetLayerFlag", LayerNameOf(*host, layerH))) return *answer;
    // Of the layer switches only a null's 3D switch means anything here.
    if (single_flag != AEGP_LayerFlag_LAYER_IS_3D) return A_Err_PARAMETER;
    return RunEdit(*host, [&](ProjectSession& session) { SetLayerThreeD(session, layer, valueB != 0); });
}

A_Err HostGetItemDimensions(AEGP_ItemH itemH, A_long* widthPL, A_long* heightPL)
{
    LockedHost host = LockCurrentHost();
    if (!host || !widthPL || !heightPL) return A_Err_PARAMETER;
    CustomLayerHostState& state = CustomLayerState(*host);
    if (!state.session) return A_Err_PARAMETER;
    const Project& project = state.session->project;
    const int layer = BoundItemLayer(state, itemH);
    // Past the next check at least one of the two holds, and comp is asked first, so layers is
    // indexed only when layer is not negative.
    const bool comp = itemH == BoundCompItemHandle(state);
    if (layer < 0 && !comp) return A_Err_PARAMETER;
    if (auto answer = FaultAnswer(*host, "AEGP_GetItemDimensions", comp ? "" : project.layers[(size_t)layer].name))
        return *answer;
    *widthPL = comp ? project.composition.width : project.layers[(size_t)layer].width;
    *heightPL = comp ? project.composition.height : project.layers[(size_t)layer].height;
    return A_Err_NONE;
}

A_Err HostSetStreamValue(AEGP_PluginID, AEGP_StreamRefH streamH, AEGP_StreamValue2* valueP)
{
    if (!valueP) return A_Err_PARAMETER;
    // A stream without setValue cannot be written: those made by NumberParamStream are refused
    // here with A_Err_PARAMETER.
    return StreamCall(streamH, "AEGP_SetStreamValue",
                      [&](HostStream& s) { return s.setValue ? s.setValue(valueP->val) : A_Err_PARAMETER; });
}

A_Err HostSetExpressionState(AEGP_PluginID, AEGP_StreamRefH streamH, A_Boolean enabledB)
{
    return StreamCall(streamH, "AEGP_SetExpressionState", [&](HostStream& s) {
        return s.setExpressionState ? s.setExpressionState(enabledB != 0) : A_Err_PARAMETER;
    });
}

A_Err HostSetExpression(AEGP_PluginID, AEGP_StreamRefH streamH, const A_UTF16Char* expressionP)
{
    if (!expressionP) return A_Err_PARAMETER;
    const std::string text = Utf8FromUtf16(expressionP);
    return StreamCall(streamH, "AEGP_SetExpression",
                      [&](HostStream& s) { return s.setExpression ? s.setExpression(text) : A_Err_PARAMETER; });
}

// Makes a stream only for angle and float slider parameters; other types give none. index must lie
// within the effect's defs. The stream keeps a pointer to the session and so must not outlive it.
std::optional<HostStream> NumberParamStream(Host& host, ProjectSession& session, PF_ParamIndex index)
{
    const PF_ParamDef& def = session.effect.defs[(size_t)index];
    const bool angle = def.param_type == PF_Param_ANGLE;
    if (!angle && def.param_type != PF_Param_FLOAT_SLIDER) return std::nullopt;
    HostStream stream;
    stream.description = "parameter " + std::to_string(index);
    ProjectSession* s = &session;
    stream.value = [s, index, angle](const A_Time& t) {
        // The track is looked up at each read, so a track added after the stream was made is seen;
        // without one the parameter's default is the value. Angles are fixed point with 65536 to
        // the degree: a stored 5898240 reads as 90.
        const ParamTrack* track = FindTrack(*s, index);
        const PF_ParamDef& d = s->effect.defs[(size_t)index];
        AEGP_StreamVal2 v{};
        if (!track)
            v.one_d = angle ? d.u.ad.dephault / 65536.0 : d.u.fs_d.dephault;
        else
            v.one_d = ParamNumberAt(*s, *track, Seconds(t)) / (angle ? 65536.0 : 1.0);
        return v;
    };
    AddExpressionSetters(stream, host, [index]() { return std::optional<PropertyRef>(PropertyRef{index}); });
    return stream;
}

// Gives a stream only when the handle is bound, TransformOfStream knows the property and the layer
// has a transform. The functions keep the layer's handle, not its index, because the index changes
// when a null is added on top.
std::optional<HostStream> NullLayerStream(Host& host, AEGP_LayerH layer, AEGP_LayerStream which)
{
    CustomLayerHostState& state = CustomLayerState(host);
    const int index = BoundLayerIndex(state, layer);
    const std::optional<TransformProperty> property = TransformOfStream(which);
    if (index < 0 || !property || !state.session->project.layers[(size_t)index].transform) return std::nullopt;
    HostStream stream;
    stream.description = "layer \"" + state.session->project.layers[(size_t)index].name + "\" " +
                         TRANSFORM_PROPERTIES[*property].name;
    const TransformProperty p = *property;
    // A positive dimension marks a property with three components, carried in three_d; the others
    // use one_d alone.
    const bool vector = TRANSFORM_PROPERTIES[p].dimension > 0;
    stream.value = [&host, layer, p, vector](const A_Time& t) {
        CustomLayerHostState& bound = CustomLayerState(host);
        const int now = BoundLayerIndex(bound, layer);
        // A read reports a vanished layer by throwing, where the setters below return
        // A_Err_PARAMETER, so code that calls value has to be ready to catch it.
        if (now < 0) throw ProjectError("", "", "the layer is no longer in the project");
        const std::vector<double> v = TransformValueAt(*bound.session, now, p, Seconds(t));
        AEGP_StreamVal2 value{};
        if (vector)
            value.three_d = A_FloatPoint3{v[0], v[1], v[2]};
        else
            value.one_d = v[0];
        return value;
    };
    stream.setValue = [&host, layer, p, vector](const AEGP_StreamVal2& value) {
        const std::optional<PropertyRef> ref = NullProperty(host, layer, p);
        if (!ref) return A_Err_PARAMETER;
        const std::vector<double> v = vector ? std::vector<double>{value.three_d.x, value.three_d.y, value.three_d.z}
                                             : std::vector<double>{value.one_d};
        return RunEdit(host, [&](ProjectSession& session) { SetTransformValue(session, ref->layer, p, v); });
    };
    AddExpressionSetters(stream, host, [&host, layer, p]() { return NullProperty(host, layer, p); });
    return stream;
}

}  // namespace hostapp
