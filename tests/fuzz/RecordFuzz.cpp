// Curve and gradient records from stored bytes, through the effect's own callbacks: every block
// is unflattened or refused, and whatever it makes can be printed, copied, compared, interpolated,
// flattened, evaluated and disposed without a crash or anything left held.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>
#include "app/hosting/ArbValues.h"
#include "app/hosting/Host.h"
#include "app/hosting/HostError.h"
#include "app/hosting/Ledger.h"
#include "params/Evaluate.h"
#include "params/ParamIndex.h"

using namespace hostapp;

namespace {

Host& StartedHost()
{
    static Host* host = [] {
        auto* started = new Host;
        StartPlugin(*started, MORVIX_TEST_PLUGIN);
        return started;
    }();
    return *host;
}

// The record's evaluation at a spread of times, the way a render reads it.
void Evaluate(const std::vector<A_u_char>& flat)
{
    volatile float sink = 0;
    for (float t : {-1.0f, 0.0f, 0.25f, 0.5f, 0.999f, 1.0f, 2.0f, NAN}) {
        if (flat.size() == sizeof(CurveRecord)) {
            CurveRecord curve;
            std::memcpy(&curve, flat.data(), sizeof curve);
            sink = sink + EvaluateCurve(curve, t);
        } else if (flat.size() == sizeof(GradientRecord)) {
            GradientRecord gradient;
            std::memcpy(&gradient, flat.data(), sizeof gradient);
            sink = sink + EvaluateGradient(gradient, t).g;
        }
    }
}

void Exercise(Host& host, PF_ParamIndex index, PF_ArbitraryH value, double fraction)
{
    PrintArbValue(host, index, value);
    PF_ArbitraryH copy = CopyArbValue(host, index, value);
    PF_ArbitraryH fresh = NewArbValue(host, index);
    CompareArbValues(host, index, value, copy);
    CompareArbValues(host, index, fresh, value);
    PF_ArbitraryH between = InterpArbValue(host, index, fresh, value, fraction);
    PrintArbValue(host, index, between);
    Evaluate(FlattenArbValue(host, index, value));
    Evaluate(FlattenArbValue(host, index, between));
    for (PF_ArbitraryH h : {between, fresh, copy}) DisposeArbValue(host, index, h);
}

}  // namespace

// The first byte picks the parameter and the interpolation fraction; the rest is the stored block.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static const PF_ParamIndex params[] = {PARAM_COLOR_GRADIENT, PARAM_SCALE_OVER_LIFE, PARAM_OPACITY_OVER_LIFE};
    const PF_ParamIndex index = params[data[0] % 3];
    const double fraction = (data[0] / 3) / 84.0 - 0.5;  // -0.5 to 1.5: past the keys as well
    Host& host = StartedHost();
    const std::vector<A_u_char> flat(data + 1, data + size);
    PF_ArbitraryH value = UnflattenArbValue(host, index, flat);
    if (value) {
        Exercise(host, index, value, fraction);
        DisposeArbValue(host, index, value);
    }
    RequireNothingOutstanding(host, "a stored record");
    return 0;
}
