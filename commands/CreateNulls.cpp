#include "commands/CreateNulls.h"
#include <string>
#include <vector>
#include "AEGP_SuiteHandler.h"
#include "AE_PluginData.h"
#include "params/Globals.h"
#include "params/ParamIndex.h"

namespace {

// A null's name has room for 63 characters in the host.
constexpr size_t NULL_NAME_MAX = 63;

struct ControlNull {
    const char* name;
    PF_ParamIndex firstParam;  // the nine parameters it drives start here
};

const ControlNull CONTROL_NULLS[] = {
    {"Morvix A Ctrl", PARAM_A_POSITION_X},
    {"Morvix B Ctrl", PARAM_B_POSITION_X},
};

// What each of the nine parameters reads from its null's transform, in parameter order: the
// position as an offset from the composition's centre, the angles in degrees, the scales in percent.
const char* const EXPRESSION_SUFFIXES[9] = {
    ".transform.position[0] - thisComp.width/2",
    ".transform.position[1] - thisComp.height/2",
    ".transform.position[2]",
    ".transform.xRotation",
    ".transform.yRotation",
    ".transform.zRotation",
    ".transform.scale[0]",
    ".transform.scale[1]",
    ".transform.scale[2]",
};

// ASCII text as the host's zero-terminated UTF-16, one code unit per character, at most `most` characters.
std::vector<A_UTF16Char> Utf16(const std::string& text, size_t most)
{
    std::vector<A_UTF16Char> units;
    for (size_t i = 0; i < text.size() && i < most; ++i) units.push_back((A_UTF16Char)(unsigned char)text[i]);
    units.push_back(0);
    return units;
}

std::string ExpressionText(const char* nullName, int row)
{
    return std::string("thisComp.layer(\"") + nullName + "\")" + EXPRESSION_SUFFIXES[row];
}

// A handle a host call handed back counts only when the call succeeded.
template <typename Handle>
void KeepIfSucceeded(A_Err err, Handle& handle)
{
    if (err != A_Err_NONE) handle = nullptr;
}

void PlaceAtCentre(AEGP_SuiteHandler& suites, AEGP_LayerH null, A_long width, A_long height)
{
    const AEGP_StreamSuite11* streams = suites.StreamSuite11();
    AEGP_StreamRefH position = nullptr;
    KeepIfSucceeded(streams->AEGP_GetNewLayerStream(g_pluginId, null, AEGP_LayerStream_POSITION, &position), position);
    if (!position) return;
    AEGP_StreamValue2 value{};
    value.streamH = position;
    value.val.three_d = A_FloatPoint3{width / 2.0, height / 2.0, 0.0};
    streams->AEGP_SetStreamValue(g_pluginId, position, &value);
    streams->AEGP_DisposeStream(position);
}

void LinkParameters(AEGP_SuiteHandler& suites, AEGP_EffectRefH effect, const ControlNull& control)
{
    const AEGP_StreamSuite11* streams = suites.StreamSuite11();
    for (int k = 0; k < 9; ++k) {
        // Made before the stream, so that nothing between getting and disposing it can throw.
        const std::string expression = ExpressionText(control.name, k);
        const std::vector<A_UTF16Char> text = Utf16(expression, expression.size());
        AEGP_StreamRefH stream = nullptr;
        KeepIfSucceeded(streams->AEGP_GetNewEffectStreamByIndex(g_pluginId, effect, control.firstParam + k, &stream), stream);
        if (!stream) continue;
        streams->AEGP_SetExpression(g_pluginId, stream, text.data());
        streams->AEGP_SetExpressionState(g_pluginId, stream, true);
        streams->AEGP_DisposeStream(stream);
    }
}

void MakeControlNull(AEGP_SuiteHandler& suites, AEGP_CompH comp, AEGP_EffectRefH effect, A_long width, A_long height,
                     const ControlNull& control)
{
    const std::vector<A_UTF16Char> name = Utf16(control.name, NULL_NAME_MAX);
    AEGP_LayerH null = nullptr;
    KeepIfSucceeded(suites.CompSuite25()->AEGP_CreateNullInComp(name.data(), comp, nullptr, &null), null);
    if (!null) return;
    suites.LayerSuite15()->AEGP_SetLayerFlag(null, AEGP_LayerFlag_LAYER_IS_3D, true);
    PlaceAtCentre(suites, null, width, height);
    LinkParameters(suites, effect, control);
}

// The effect handle, disposed when the work is done, or when an allocation failure ends it early.
struct EffectHandle {
    const AEGP_EffectSuite4* suite;
    AEGP_EffectRefH handle;
    ~EffectHandle() { suite->AEGP_DisposeEffect(handle); }
};

}  // namespace

PF_Err CreateNulls(PF_InData* in_data)
{
    if (in_data->appl_id == PF_AppID_PremierePro || g_pluginId == 0) return PF_Err_NONE;
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    const AEGP_PFInterfaceSuite1* pfInterface = suites.PFInterfaceSuite1();
    const AEGP_LayerSuite15* layers = suites.LayerSuite15();
    const AEGP_CompSuite25* comps = suites.CompSuite25();
    suites.StreamSuite11();
    const AEGP_ItemSuite14* items = suites.ItemSuite14();
    // Taken before the effect handle exists, so that a missing suite cannot strand the handle.
    const AEGP_EffectSuite4* effects = suites.EffectSuite4();

    AEGP_LayerH layer = nullptr;
    KeepIfSucceeded(pfInterface->AEGP_GetEffectLayer(in_data->effect_ref, &layer), layer);
    if (!layer) return PF_Err_NONE;
    AEGP_CompH comp = nullptr;
    KeepIfSucceeded(layers->AEGP_GetLayerParentComp(layer, &comp), comp);
    if (!comp) return PF_Err_NONE;

    AEGP_ItemH item = nullptr;
    KeepIfSucceeded(comps->AEGP_GetItemFromComp(comp, &item), item);
    A_long width = 0, height = 0;
    if (item && items->AEGP_GetItemDimensions(item, &width, &height) != A_Err_NONE) width = height = 0;

    AEGP_EffectRefH effect = nullptr;
    KeepIfSucceeded(pfInterface->AEGP_GetNewEffectForEffect(g_pluginId, in_data->effect_ref, &effect), effect);
    if (!effect) return PF_Err_NONE;
    const EffectHandle disposeAtEnd{effects, effect};
    for (const ControlNull& control : CONTROL_NULLS) MakeControlNull(suites, comp, effect, width, height, control);
    return PF_Err_NONE;
}
