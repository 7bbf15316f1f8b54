// The project services behind the length of the "Custom Layer": the effect's handle and its
// parameter stream, the layer, comp and item handles, and each source item's duration.
#pragma once
#include <deque>
#include <memory>
#include "AE_GeneralPlug.h"
#include "app/host/Host.h"

struct ProjectSession;

// Kept on the host under CUSTOM_LAYER_HOST_KEY.
struct CustomLayerHostState {
    const ProjectSession* session = nullptr;  // the project of the frame being rendered, if any
    bool itemsWithoutDuration = false;        // a fault for tests: every item reports a length of 0
    std::deque<int> layerSlots;               // one per project layer; a layer handle is a slot's address
    std::deque<int> itemSlots;                // likewise for the layers' source items
    int comp = 0;                             // the one composition; its handle is this address
    std::deque<std::unique_ptr<int>> effects; // effect handles handed out and not yet disposed
};
extern const char* const CUSTOM_LAYER_HOST_KEY;
CustomLayerHostState& CustomLayerState(Host& host);

// The project whose layers the suites describe while a frame is rendered; null to unbind.
void BindCustomLayerProject(Host& host, const ProjectSession* session);

// Registers "AEGP Layer Suite" 15, "AEGP Item Suite" 14 and "AEGP Effect Suite" 4.
void RegisterCustomLayerSuites(Host& host);

// Members of "AEGP PF Interface Suite" 1 and "AEGP Stream Suite" 11, which the render suites hold.
A_Err HostGetEffectLayer(PF_ProgPtr effect_ref, AEGP_LayerH* layerPH);
A_Err HostGetNewEffectForEffect(AEGP_PluginID aegp_plugin_id, PF_ProgPtr effect_ref, AEGP_EffectRefH* effectPH);
A_Err HostGetNewEffectStreamByIndex(AEGP_PluginID aegp_plugin_id, AEGP_EffectRefH effect_refH,
                                    PF_ParamIndex param_index, AEGP_StreamRefH* streamPH);
