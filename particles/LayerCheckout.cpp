/*
 * Holds a host layer parameter from constructor to destructor: held_ records whether the checkout
 * succeeded, and only then does View read the layer and the destructor check it in.
 */
#include "particles/LayerCheckout.h"

LayerCheckout::LayerCheckout(PF_InData* in_data, PF_ParamIndex index) : in_data_(in_data)
{
    held_ = PF_CHECKOUT_PARAM(in_data, index, in_data->current_time, in_data->time_step, in_data->time_scale,
                              &param_) == PF_Err_NONE;
}

LayerCheckout::~LayerCheckout()
{
    PF_InData* in_data = in_data_;
    if (held_) PF_CHECKIN_PARAM(in_data, &param_);
}

LayerView LayerCheckout::View(PF_PixelFormat format) const
{
    if (!held_) return NoLayer(format);
    return ViewOfLayer(param_.u.ld, format);
}
