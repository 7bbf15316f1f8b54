// A small host for testing and timing the particle build: in-memory layers handed out
// through checkout_param, every checkout and check-in counted, and handles that lock in place.
#pragma once
#include <array>
#include <cstring>
#include <map>
#include <set>
#include <vector>
#include "AE_Effect.h"
#include "params/DefaultRecords.h"
#include "params/ParamIndex.h"
#include "params/ParamTable.h"
#include "params/RenderSettings.h"
#include "raster/PixelTraits.h"
#include "render/MakeRenderSettings.h"

// A layer buffer whose rows are wider than its pixels, so a wrong stride shows.
struct TestLayer {
    PF_LayerDef def{};
    PF_PixelFormat format = PF_PixelFormat_ARGB32;
    // Owns the pixels that def.data points into, so it must not be resized after construction.
    std::vector<unsigned char> bytes;

    TestLayer(PF_PixelFormat pixelFormat, int width, int height) : format(pixelFormat)
    {
        const int pixelBytes = format == PF_PixelFormat_ARGB128 ? 16 : format == PF_PixelFormat_ARGB64 ? 8 : 4;
        def.width = width;
        def.height = height;
        // Each row ends in 24 spare bytes: 20 pixels of 16 bytes take 344 bytes, not 320.
        def.rowbytes = width * pixelBytes + 24;
        // Zero bytes make a new layer transparent black until Set or Fill writes to it.
        bytes.assign((size_t)def.rowbytes * (size_t)height, 0);
        def.data = bytes.data();
    }
    // A copy's def.data would still point into the first layer's bytes.
    TestLayer(const TestLayer&) = delete;

    void Set(int x, int y, const PixelValue& v)
    {
        // The generic lambda is compiled for each pixel format, so callers pass the same
        // PixelValue whatever the depth.
        DispatchPixelFormat(format, [&](auto traits) {
            using Traits = decltype(traits);
            WritePixel<Traits>(PixelAddress<Traits>(def, x, y), v);
        });
    }
    void Fill(const PixelValue& v)
    {
        for (int y = 0; y < def.height; ++y)
            for (int x = 0; x < def.width; ++x) Set(x, y, v);
    }
};

// Plays the host for one render call. The parameter callbacks find their host through effect_ref,
// but the handle callbacks get no such pointer and use the static current, so just one FakeHost
// may be alive at a time.
struct FakeHost {
    PF_InData in_data{};
    PF_UtilCallbacks utils{};
    // The definitions belong to the test and have to outlive the checkouts.
    std::map<PF_ParamIndex, const PF_LayerDef*> layers;  // absent: no layer chosen
    // Indices whose checkout fails; such a call is not entered in checkedOut and so needs no
    // check-in to balance.
    std::set<PF_ParamIndex> refused;
    std::vector<PF_ParamIndex> checkedOut;
    // One entry per call, refused ones included.
    std::vector<A_long> checkoutTimes;
    A_long lastStep = 0;
    A_u_long lastScale = 0;
    int checkins = 0, unlocks = 0;
    std::map<PF_Handle, A_u_longlong> handleSizes;  // what the host reports for each record handle

    FakeHost()
    {
        in_data.effect_ref = this;
        in_data.inter.checkout_param = Checkout;
        in_data.inter.checkin_param = Checkin;
        in_data.utils = &utils;
        // A handle points to a data pointer, so locking just reads it; a null handle gives null.
        utils.host_lock_handle = [](PF_Handle h) { return h ? *h : nullptr; };
        utils.host_unlock_handle = [](PF_Handle) { ++Current()->unlocks; };
        // A handle that was not entered in handleSizes reports 0.
        utils.host_get_handle_size = [](PF_Handle h) -> A_u_longlong {
            auto found = Current()->handleSizes.find(h);
            return found == Current()->handleSizes.end() ? 0 : found->second;
        };
        // The call is at 45 / 60 = 0.75 s, with a step of 2 / 60 s.
        in_data.current_time = 45;
        in_data.time_step = 2;
        in_data.time_scale = 60;
        current = this;
    }
    ~FakeHost() { current = nullptr; }
    // effect_ref, in_data.utils and current hold addresses of this object, so a copy would still
    // lead back to the first one.
    FakeHost(const FakeHost&) = delete;

    // Compares counts and not indices, because Checkin notes only that it was called.
    bool Balanced() const { return (int)checkedOut.size() == checkins; }

private:
    inline static FakeHost* current = nullptr;
    static FakeHost* Current() { return current; }

    static PF_Err Checkout(PF_ProgPtr ref, PF_ParamIndex index, A_long what_time, A_long time_step,
                           A_u_long time_scale, PF_ParamDef* param)
    {
        FakeHost* host = static_cast<FakeHost*>(ref);
        host->checkoutTimes.push_back(what_time);
        host->lastStep = time_step;
        host->lastScale = time_scale;
        if (host->refused.count(index)) return PF_Err_BAD_CALLBACK_PARAM;
        host->checkedOut.push_back(index);
        // Cleared first, so a parameter without a layer comes back as success with a null data
        // pointer.
        std::memset(param, 0, sizeof(*param));
        auto it = host->layers.find(index);
        // Copies the definition but not the pixels: the data pointer still leads into the layer's
        // own bytes.
        if (it != host->layers.end()) param->u.ld = *it->second;
        return PF_Err_NONE;
    }
    static PF_Err Checkin(PF_ProgPtr ref, PF_ParamDef*)
    {
        ++static_cast<FakeHost*>(ref)->checkins;
        return PF_Err_NONE;
    }
};

// The parameter array of a render call; index 0 is the effect's input layer.
struct TestParams {
    std::array<PF_ParamDef, PARAM_COUNT> defs{};
    std::array<PF_ParamDef*, PARAM_COUNT> list{};
    TestParams()
    {
        for (int i = 0; i < PARAM_COUNT; ++i) list[i] = &defs[i];
    }
    // A copy's list would point at the first object's defs.
    TestParams(const TestParams&) = delete;
    PF_ParamDef** data() { return list.data(); }

    void Slider(int index, double value) { defs[index].u.fs_d.value = value; }
    // PF_Fixed keeps 16 fractional bits, so 90 degrees are stored as 5898240.
    void Angle(int index, double degrees) { defs[index].u.ad.value = (PF_Fixed)(degrees * 65536.0); }
    void Choice(int index, int value) { defs[index].u.pd.value = value; }
    void Check(int index, bool on) { defs[index].u.bd.value = on; }
    void Handle(int index, PF_Handle handle) { defs[index].u.arb_d.value = handle; }
};

// The parameters' defaults in render units, as the snapshot makes them from the parameter table,
// for a full-resolution 1920 x 1080 frame at 1 s.
inline RenderSettings DefaultTestSettings()
{
    TestParams params;
    // Each row goes to its own index, so the order of the table does not matter, and an index
    // without a row stays zeroed.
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
