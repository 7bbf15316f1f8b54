// The custom layer's length: asked of the project through the effect's own stream of
// "Custom Layer"; the effect layer's own length when the project cannot say.
#include "raster/LayerFrameDuration.h"
#include <cmath>
#include "AEGP_SuiteHandler.h"
#include "AE_PluginData.h"
#include "params/Globals.h"
#include "params/ParamIndex.h"

namespace {

struct DurationSuites {
    const AEGP_PFInterfaceSuite1* pf;
    const AEGP_StreamSuite11* stream;
    const AEGP_LayerSuite15* layer;
    const AEGP_ItemSuite14* item;
    const AEGP_EffectSuite4* effect;
};

// The source item's duration of the layer whose id is layerId, in the effect layer's composition.
bool ItemDuration(const DurationSuites& s, PF_InData* in_data, AEGP_LayerIDVal layerId, A_Time* duration)
{
    AEGP_LayerH effectLayer = nullptr, customLayer = nullptr;
    AEGP_CompH comp = nullptr;
    AEGP_ItemH item = nullptr;
    return s.pf->AEGP_GetEffectLayer(in_data->effect_ref, &effectLayer) == A_Err_NONE &&
           s.layer->AEGP_GetLayerParentComp(effectLayer, &comp) == A_Err_NONE &&
           s.layer->AEGP_GetLayerFromLayerID(comp, layerId, &customLayer) == A_Err_NONE &&
           s.layer->AEGP_GetLayerSourceItem(customLayer, &item) == A_Err_NONE &&
           s.item->AEGP_GetItemDuration(item, duration) == A_Err_NONE;
}

// The layer id held by "Custom Layer" at the current time, 0 for none or on failure.
AEGP_LayerIDVal CustomLayerId(const DurationSuites& s, PF_InData* in_data, AEGP_EffectRefH effect)
{
    A_Time compTime{};
    if (s.pf->AEGP_ConvertEffectToCompTime(in_data->effect_ref, in_data->current_time, in_data->time_scale,
                                           &compTime) != A_Err_NONE)
        return 0;
    AEGP_StreamRefH stream = nullptr;
    if (s.stream->AEGP_GetNewEffectStreamByIndex(g_pluginId, effect, PARAM_CUSTOM_LAYER, &stream) != A_Err_NONE)
        return 0;
    AEGP_LayerIDVal id = 0;
    AEGP_StreamValue2 value{};
    if (s.stream->AEGP_GetNewStreamValue(g_pluginId, stream, AEGP_LTimeMode_CompTime, &compTime, true, &value) ==
        A_Err_NONE) {
        id = value.val.layer_id;
        s.stream->AEGP_DisposeStreamValue(&value);
    }
    s.stream->AEGP_DisposeStream(stream);
    return id;
}

// The duration in the render's time-scale units, or -1 when the project cannot tell.
double ProjectDuration(const DurationSuites& s, PF_InData* in_data)
{
    AEGP_EffectRefH effect = nullptr;
    if (s.pf->AEGP_GetNewEffectForEffect(g_pluginId, in_data->effect_ref, &effect) != A_Err_NONE || !effect)
        return -1.0;
    double units = -1.0;
    const AEGP_LayerIDVal id = CustomLayerId(s, in_data, effect);
    A_Time duration{};
    if (id != 0 && ItemDuration(s, in_data, id, &duration) && duration.value > 0 && duration.scale != 0)
        units = std::trunc((double)duration.value / (double)duration.scale * (double)in_data->time_scale);
    s.effect->AEGP_DisposeEffect(effect);
    return units;
}

}  // namespace

int32_t CustomLayerDuration(PF_InData* in_data)
{
    double duration = in_data->total_time;
    if (g_pluginId != 0 && in_data->appl_id != PF_AppID_PremierePro) {
        try {
            // Every suite is acquired before any handle is made, so a missing one leaves nothing to dispose.
            AEGP_SuiteHandler suites(in_data->pica_basicP);
            const DurationSuites s{suites.PFInterfaceSuite1(), suites.StreamSuite11(), suites.LayerSuite15(),
                                   suites.ItemSuite14(), suites.EffectSuite4()};
            const double asked = ProjectDuration(s, in_data);
            if (asked >= 0.0) duration = asked;
        } catch (A_Err) {
        }
    }
    if (!(duration >= 1.0)) return 1;
    return duration < 2147483647.0 ? (int32_t)duration : 2147483647;
}
