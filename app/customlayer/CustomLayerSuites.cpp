// Layer ids are project layer indices plus one (0 is no layer). Handles are addresses of
// slots this host keeps, so they are never mistaken for anything else.
#include "app/customlayer/CustomLayerSuites.h"
#include <memory>
#include "AE_Effect.h"
#include "app/hosting/HostServices.h"
#include "app/output/RenderSuites.h"
#include "app/press/EditSuites.h"
#include "app/project/FrameCall.h"
#include "app/project/ProjectSession.h"

namespace hostapp {

const char* const CUSTOM_LAYER_HOST_KEY = "custom layer";

namespace {

// LedgerHold and LedgerDrop must be given the same kind, or a disposed handle would not match its
// entry.
const char* const EFFECT_KIND = "effect";

// The suite functions keep this in a local for the whole call, so the held host lasts as long as
// the pointers into its state are used.
struct BoundProject {
    LockedHost host;
    CustomLayerHostState* state;
    ProjectSession* session;
};

// The host running the command and its bound project; session null when none is bound.
BoundProject Bound()
{
    LockedHost host = LockCurrentHost();
    if (!host) return BoundProject{LockedHost{}, nullptr, nullptr};
    // Taken before the host is moved into the result. The state belongs to the Host object, not to
    // the holder, so the reference stays good.
    CustomLayerHostState& state = CustomLayerState(*host);
    return BoundProject{std::move(host), &state, state.session};
}

// The project layer index behind a slot handle, or -1.
int SlotIndex(const std::deque<int>& slots, const void* handle)
{
    // Handles are compared by address and never dereferenced, so an unknown pointer just gives -1.
    // The search is repeated on each call because a layer's index changes when another is put on
    // top, while its slot's address does not.
    for (size_t i = 0; i < slots.size(); ++i)
        if (&slots[i] == handle) return (int)i;
    return -1;
}

void MakeSlots(CustomLayerHostState& state, size_t layers)
{
    // Replaces the slots, so handles given out for an earlier binding must not be used again.
    state.layerSlots.assign(layers, 0);
    state.itemSlots.assign(layers, 0);
}

A_Err GetLayerParentComp(AEGP_LayerH layerH, AEGP_CompH* compPH)
{
    const BoundProject b = Bound();
    // Without a session the state may be null, so the session is tested before the state is
    // touched.
    const int layer = b.session ? SlotIndex(b.state->layerSlots, layerH) : -1;
    if (layer < 0 || !compPH) return A_Err_PARAMETER;
    const std::string& name = b.session->project.layers[(size_t)layer].name;
    // An answer from FaultAnswer is returned in place of the normal result; it is asked for only
    // once the arguments have passed.
    if (auto answer = FaultAnswer(*b.host, "AEGP_GetLayerParentComp", name, compPH)) return *answer;
    *compPH = BoundCompHandle(*b.state);
    return A_Err_NONE;
}

A_Err GetLayerFromLayerID(AEGP_CompH compH, AEGP_LayerIDVal id, AEGP_LayerH* layerPH)
{
    const BoundProject b = Bound();
    if (!b.session || !layerPH || compH != BoundCompHandle(*b.state)) return A_Err_PARAMETER;
    // With 4 layers the ids 1 to 4 pass, and id 3 gives the slot at index 2. Ids follow position,
    // so a layer added on top raises the others' ids by one although their handles stay the same.
    if (id < 1 || id > (AEGP_LayerIDVal)b.state->layerSlots.size()) return A_Err_PARAMETER;
    *layerPH = BoundLayerHandle(*b.state, id - 1);
    return A_Err_NONE;
}

// Layers without pixels (cameras, nulls) have no source item.
A_Err GetLayerSourceItem(AEGP_LayerH layerH, AEGP_ItemH* itemPH)
{
    const BoundProject b = Bound();
    const int layer = b.session ? SlotIndex(b.state->layerSlots, layerH) : -1;
    if (layer < 0 || !itemPH || !HasPixels(b.session->project.layers[(size_t)layer])) return A_Err_PARAMETER;
    *itemPH = reinterpret_cast<AEGP_ItemH>(&b.state->itemSlots[(size_t)layer]);
    return A_Err_NONE;
}

// A sequence or movie lasts as long as its frames; stills, solids and the composition as long
// as the composition.
A_Err GetItemDuration(AEGP_ItemH itemH, A_Time* durationPT)
{
    const BoundProject b = Bound();
    if (!b.session || !durationPT) return A_Err_PARAMETER;
    const int layer = BoundItemLayer(*b.state, itemH);
    const bool comp = itemH == BoundCompItemHandle(*b.state);
    if (layer < 0 && !comp) return A_Err_PARAMETER;
    // A value of 0 stands for no length of its own. The composition is given that value here so
    // that the next line picks the session's total time for it, while a sequence of 48/24 keeps
    // its 2 seconds.
    const A_Time own = comp ? A_Time{0, 1} : b.session->project.layers[(size_t)layer].sourceDuration;
    *durationPT = own.value > 0 ? own : A_Time{b.session->totalTime, b.session->time.timeScale};
    // Only the value becomes 0; the scale is kept, so a caller can still divide by it.
    if (b.state->itemsWithoutDuration) *durationPT = A_Time{0, durationPT->scale};
    return A_Err_NONE;
}

A_Err DisposeEffect(AEGP_EffectRefH effectH)
{
    // Only a host is required, not a bound project, so an effect handle can still be given back
    // after the project is unbound.
    LockedHost host = LockCurrentHost();
    if (!host) return A_Err_PARAMETER;
    if (auto answer = FaultAnswer(*host, "AEGP_DisposeEffect")) return *answer;
    // A handle the ledger does not accept is refused before the list of live handles is touched.
    if (!LedgerDrop(*host, EFFECT_KIND, effectH)) return A_Err_PARAMETER;
    auto& live = CustomLayerState(*host).effects;
    for (auto it = live.begin(); it != live.end(); ++it)
        if (it->get() == static_cast<void*>(effectH)) {
            // Erasing invalidates the iterator, so the loop has to stop here.
            live.erase(it);
            break;
        }
    return A_Err_NONE;
}

bool IsLiveEffect(Host& host, AEGP_EffectRefH effectH)
{
    for (const auto& e : CustomLayerState(host).effects)
        if (e.get() == static_cast<void*>(effectH)) return true;
    return false;
}

// A layer parameter's stream: its value is the id of the layer it shows.
HostStream LayerParamStream(const ProjectSession& session, PF_ParamIndex index)
{
    // The stream keeps a pointer to the session, not a copy, so the session must outlive it. The
    // value is worked out again for each time asked.
    const ProjectSession* s = &session;
    return HostStream{"effect parameter " + std::to_string(index), [s, index](const A_Time& t) {
                          AEGP_StreamVal2 v{};
                          // A time of 48/24 is 2.0 seconds; a scale of 0 counts as time 0 instead
                          // of dividing by it.
                          const double seconds = t.scale ? (double)t.value / (double)t.scale : 0.0;
                          // Adding one turns an index into a layer id: index 2 becomes id 3, and
                          // -1 would become 0, which is no layer.
                          v.layer_id = LayerParamAt(*s, index, seconds) + 1;
                          return v;
                      }};
}

// These tables are filled by position, so the functions must stand in the order of the suite's
// members.
AEGP_LayerSuite15 g_layerSuite = {GetLayerParentComp, GetLayerFromLayerID, GetLayerSourceItem, HostSetLayerFlag};
AEGP_ItemSuite14 g_itemSuite = {GetItemDuration, HostGetItemDimensions};
AEGP_EffectSuite4 g_effectSuite = {DisposeEffect};

}  // namespace

CustomLayerHostState& CustomLayerState(Host& host)
{
    return HostExtension<CustomLayerHostState>(host, CUSTOM_LAYER_HOST_KEY);
}

void BindCustomLayerProject(Host& host, ProjectSession* session, bool editable)
{
    CustomLayerHostState& state = CustomLayerState(host);
    state.session = session;
    // Unbinding also clears the right to edit, whatever the caller passed.
    state.editable = session && editable;
    // The slots are made anew, but effect handles are left alone: those not yet disposed stay live
    // across a change of project.
    MakeSlots(state, session ? session->project.layers.size() : 0);
}

void RegisterCustomLayerSuites(Host& host)
{
    // Suites are registered by address, which is why the tables are globals and not locals.
    RegisterSuite(host, kAEGPLayerSuite, kAEGPLayerSuiteVersion15, &g_layerSuite);
    RegisterSuite(host, kAEGPItemSuite, kAEGPItemSuiteVersion14, &g_itemSuite);
    RegisterSuite(host, kAEGPEffectSuite, kAEGPEffectSuiteVersion4, &g_effectSuite);
    RegisterEditSuites(host);
}

int BoundLayerIndex(const CustomLayerHostState& state, AEGP_LayerH layerH)
{
    return state.session ? SlotIndex(state.layerSlots, layerH) : -1;
}

AEGP_LayerH BoundLayerHandle(CustomLayerHostState& state, int layer)
{
    // The index is not checked here; it must be from 0 to below the number of slots.
    // GetLayerFromLayerID and HostGetEffectLayer test it before they call.
    return reinterpret_cast<AEGP_LayerH>(&state.layerSlots[(size_t)layer]);
}

int BoundItemLayer(const CustomLayerHostState& state, AEGP_ItemH itemH)
{
    return state.session ? SlotIndex(state.itemSlots, itemH) : -1;
}

AEGP_CompH BoundCompHandle(CustomLayerHostState& state) { return reinterpret_cast<AEGP_CompH>(&state.comp); }

AEGP_ItemH BoundCompItemHandle(CustomLayerHostState& state) { return reinterpret_cast<AEGP_ItemH>(&state.compItem); }

void AddTopLayerSlot(CustomLayerHostState& state)
{
    // A deque keeps the other slots where they are, so their handles stay valid.
    state.layerSlots.push_front(0);
    // Both lists grow together, so that one index still finds a layer and its source item. What
    // was layer 0 is now found at index 1, which matches the project only if its new layer was
    // also put at the front.
    state.itemSlots.push_front(0);
}

A_Err HostGetEffectLayer(PF_ProgPtr effect_ref, AEGP_LayerH* layerPH)
{
    const BoundProject b = Bound();
    // The effect reference is the host's own address, so a reference that belongs to a different
    // host is refused.
    if (!b.session || !layerPH || effect_ref != static_cast<PF_ProgPtr>(b.host.host)) return A_Err_PARAMETER;
    if (auto answer = FaultAnswer(*b.host, "AEGP_GetEffectLayer", "", layerPH)) return *answer;
    const int layer = b.session->project.effectLayer;
    if (layer < 0 || layer >= (int)b.state->layerSlots.size()) return A_Err_PARAMETER;
    *layerPH = BoundLayerHandle(*b.state, layer);
    return A_Err_NONE;
}

A_Err HostGetNewEffectForEffect(AEGP_PluginID, PF_ProgPtr effect_ref, AEGP_EffectRefH* effectPH)
{
    const BoundProject b = Bound();
    // A host is enough here, since the handle does not depend on a project; the state is set
    // whenever the host is.
    if (!b.host || !effectPH || effect_ref != static_cast<PF_ProgPtr>(b.host.host)) return A_Err_PARAMETER;
    if (auto answer = FaultAnswer(*b.host, "AEGP_GetNewEffectForEffect", "", effectPH)) return *answer;
    auto& live = b.state->effects;
    // The number's value is never used; its address is the handle. Each one is allocated
    // separately because erasing from the middle of a deque moves its elements, and the handles of
    // the others must not change.
    live.push_back(std::make_unique<int>(0));
    *effectPH = reinterpret_cast<AEGP_EffectRefH>(live.back().get());
    LedgerHold(*b.host, EFFECT_KIND, *effectPH, "the effect's own effect handle");
    return A_Err_NONE;
}

// Layer parameters, sliders and angles have streams here.
A_Err HostGetNewEffectStreamByIndex(AEGP_PluginID, AEGP_EffectRefH effect_refH, PF_ParamIndex param_index,
                                    AEGP_StreamRefH* streamPH)
{
    const BoundProject b = Bound();
    // A bound session implies a host, so the host can be dereferenced for the last test, which
    // refuses handles already disposed.
    if (!b.session || !streamPH || !IsLiveEffect(*b.host, effect_refH)) return A_Err_PARAMETER;
    if (auto answer = FaultAnswer(*b.host, "AEGP_GetNewEffectStreamByIndex", std::to_string(param_index), streamPH))
        return *answer;
    const std::vector<PF_ParamDef>& defs = b.session->effect.defs;
    // Index 0 is refused as well: with 40 definitions, 1 to 39 pass.
    if (param_index < 1 || param_index >= (PF_ParamIndex)defs.size()) return A_Err_PARAMETER;
    std::optional<HostStream> stream;
    if (defs[(size_t)param_index].param_type == PF_Param_LAYER)
        stream = LayerParamStream(*b.session, param_index);
    else
        stream = NumberParamStream(*b.host, *b.session, param_index);
    // NumberParamStream may give no stream for a parameter, and the caller then gets an error and
    // its pointer is not written.
    if (!stream) return A_Err_PARAMETER;
    *streamPH = NewHostStream(*b.host, std::move(*stream));
    return A_Err_NONE;
}

}  // namespace hostapp
