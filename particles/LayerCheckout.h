// A layer parameter checked out from the host at the render's current time, and checked in
// again however the scope that holds it is left.
#pragma once
#include "AE_Effect.h"
#include "params/LayerView.h"

class LayerCheckout {
public:
    LayerCheckout(PF_InData* in_data, PF_ParamIndex index);
    ~LayerCheckout();
    LayerCheckout(const LayerCheckout&) = delete;
    LayerCheckout& operator=(const LayerCheckout&) = delete;

    // The layer's pixels; a view without pixels when the host refused or no layer is chosen.
    LayerView View(PF_PixelFormat format) const;

private:
    PF_InData* in_data_;
    PF_ParamDef param_{};
    bool held_ = false;
};
