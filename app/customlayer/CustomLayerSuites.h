// The project services behind the length of the "Custom Layer" and the control nulls: the
// effect's handle and its parameter streams, the layer, comp and item handles, and each source
// item's duration.
#pragma once
#include <deque>
#include <memory>
#include "AE_GeneralPlug.h"
#include "app/hosting/Host.h"

namespace hostapp {

struct ProjectSession;

// Kept on the host under CUSTOM_LAYER_HOST_KEY.
struct CustomLayerHostState {
    ProjectSession* session = nullptr;        // the project the command works on, if any
    bool editable = false;                    // the command may edit it (a button press, not a render)
    bool itemsWithoutDuration = false;        // a fault for tests: every item reports a length of 0
    std::deque<int> layerSlots;               // one per project layer; a layer handle is a slot's address
    std::deque<int> itemSlots;                // likewise for the layers' source items
    int comp = 0;                             // the one composition; its handle is this address
    int compItem = 0;                         // and its project item's handle this one
    std::deque<std::unique_ptr<int>> effects; // effect handles handed out and not yet disposed
};
extern const char* const CUSTOM_LAYER_HOST_KEY;
CustomLayerHostState& CustomLayerState(Host& host);

// The project whose layers the suites describe while a command runs; null to unbind. Only a
// project bound editable can be changed through the suites.
void BindCustomLayerProject(Host& host, ProjectSession* session, bool editable = false);

// Registers "AEGP Layer Suite" 15, "AEGP Item Suite" 14, "AEGP Effect Suite" 4 and the project
// editing suites.
void RegisterCustomLayerSuites(Host& host);

// The bound project's layer behind a layer handle, or -1; and a layer's handle.
int BoundLayerIndex(const CustomLayerHostState& state, AEGP_LayerH layerH);
AEGP_LayerH BoundLayerHandle(CustomLayerHostState& state, int layer);
// The bound project's layer whose source item this is, or -1 (also for the composition's item).
int BoundItemLayer(const CustomLayerHostState& state, AEGP_ItemH itemH);
// The composition's handle and its project item's.
AEGP_CompH BoundCompHandle(CustomLayerHostState& state);
AEGP_ItemH BoundCompItemHandle(CustomLayerHostState& state);
// Gives a layer just put on top of the bound project its handles (every other layer keeps its own).
void AddTopLayerSlot(CustomLayerHostState& state);

// Members of "AEGP PF Interface Suite" 1 and "AEGP Stream Suite" 11, which the render suites hold.
A_Err HostGetEffectLayer(PF_ProgPtr effect_ref, AEGP_LayerH* layerPH);
A_Err HostGetNewEffectForEffect(AEGP_PluginID aegp_plugin_id, PF_ProgPtr effect_ref, AEGP_EffectRefH* effectPH);
A_Err HostGetNewEffectStreamByIndex(AEGP_PluginID aegp_plugin_id, AEGP_EffectRefH effect_refH,
                                    PF_ParamIndex param_index, AEGP_StreamRefH* streamPH);

}  // namespace hostapp
