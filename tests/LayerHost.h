// The real host handing out in-memory layers: checkout_param serves layers by parameter index
// (an index without one gets a layer without pixels, as for no layer chosen), refuses those
// listed, and records every request; in_data is the host's own for a render call at 45 / 60 s.
#pragma once
#include <map>
#include <set>
#include <vector>
#include "app/hosting/Host.h"
#include "app/hosting/HostServices.h"
#include "params/ParamIndex.h"

struct LayerHost {
    hostapp::Host host;
    PF_InData in_data{};
    std::map<PF_ParamIndex, PF_LayerDef> layers;
    std::set<PF_ParamIndex> refused;
    std::vector<hostapp::CheckoutRequest> requests;

    LayerHost()
    {
        host.params.resize(PARAM_COUNT);
        for (PF_ParamDef& p : host.params) p.param_type = PF_Param_LAYER;
        host.checkoutHook = [this](hostapp::Host&, const hostapp::CheckoutRequest& r, PF_ParamDef& param) {
            auto found = layers.find(r.index);
            if (found != layers.end()) param.u.ld = found->second;
            return PF_Err_NONE;
        };
        host.faults.refuseCheckoutOf = [this](const hostapp::CheckoutRequest& r) {
            requests.push_back(r);
            return refused.count(r.index) > 0;
        };
        in_data = hostapp::BaseInData(host);
        in_data.current_time = 45;
        in_data.time_step = 2;
        in_data.time_scale = 60;
    }
    LayerHost(const LayerHost&) = delete;

    bool Balanced() const { return host.ledger.checkouts == host.ledger.checkins; }
};
