// The parameters of a render call at their defaults, and the settings the snapshot makes of them.
#pragma once
#include <array>
#include "AE_Effect.h"
#include "params/ParamIndex.h"
#include "params/ParamTable.h"
#include "params/RenderSettings.h"
#include "render/MakeRenderSettings.h"

// The parameter array of a render call; index 0 is the effect's input layer.
struct TestParams {
    std::array<PF_ParamDef, PARAM_COUNT> defs{};
    std::array<PF_ParamDef*, PARAM_COUNT> list{};
    TestParams()
    {
        for (int i = 0; i < PARAM_COUNT; ++i) list[i] = &defs[i];
    }
    TestParams(const TestParams&) = delete;
    PF_ParamDef** data() { return list.data(); }

    void Slider(int index, double value) { defs[index].u.fs_d.value = value; }
    void Angle(int index, double degrees) { defs[index].u.ad.value = (PF_Fixed)(degrees * 65536.0); }
    void Choice(int index, int value) { defs[index].u.pd.value = value; }
    void Check(int index, bool on) { defs[index].u.bd.value = on; }
    void Handle(int index, PF_Handle handle) { defs[index].u.arb_d.value = handle; }
};

// The parameters' defaults in render units, as the snapshot makes them from the parameter table,
// for a full-resolution 1920 x 1080 frame at 1 s. The records are left to their defaults, so no
// host is asked for anything.
inline RenderSettings DefaultTestSettings()
{
    TestParams params;
    for (const ParamRow& row : PARAM_TABLE) params.defs[row.index] = MakeParamDef(row, nullptr);
    PF_LayerDef output{};
    output.width = 1920;
    output.height = 1080;
    PF_InData in_data{};
    in_data.current_time = 30;
    in_data.time_scale = 30;
    in_data.time_step = 1;
    in_data.downsample_x = in_data.downsample_y = PF_RationalScale{1, 1};
    RenderSettings s;
    MakeRenderSettings(params.data(), &output, &in_data, &s);
    return s;
}
