/*
 * Implements the interaction callbacks an effect reaches through in_data: adding parameters,
 * registering custom UI, and checking parameters out and in. The callbacks that touch the host
 * begin with HostFromRef, which finds and locks the host running on this thread, and they refuse
 * the call when there is none. Checkout and check-in are paired by a token that is written into
 * the parameter record and kept in the host's table, while the ledger counts both sides.
 */
#include <cstring>
#include "app/hosting/HostServices.h"

namespace hostapp {

namespace {

// effect_ref is the host's own address; anything else is not one of ours.
LockedHost HostFromRef(PF_ProgPtr effectRef)
{
    LockedHost host = LockCurrentHost();
    if (host && effectRef != static_cast<PF_ProgPtr>(host.host)) {
        LedgerMisuse(*host, "a callback was given an effect_ref that is not the host's");
        // An empty result makes the callers answer PF_Err_BAD_CALLBACK_PARAM, exactly as when no
        // host is current.
        return LockedHost{};
    }
    return host;
}

// The definition keeps its own copy of a string the effect points at, which may not outlive the call.
const A_char* KeepText(Host& host, const A_char* text)
{
    if (!text) return nullptr;
    // paramTexts is a deque because appending to one leaves existing elements in place; in a
    // growing vector, short strings would move and the pointers kept in earlier definitions would
    // dangle.
    host.paramTexts.emplace_back(text);
    return host.paramTexts.back().c_str();
}

void KeepTexts(Host& host, PF_ParamDef& def)
{
    // The type decides which union member holds a string pointer, so only that member may be read
    // and replaced.
    switch (def.param_type) {
    case PF_Param_CHECKBOX: def.u.bd.u.nameptr = KeepText(host, def.u.bd.u.nameptr); break;
    case PF_Param_POPUP: def.u.pd.u.namesptr = KeepText(host, def.u.pd.u.namesptr); break;
    case PF_Param_BUTTON: def.u.button_d.u.namesptr = KeepText(host, def.u.button_d.u.namesptr); break;
    default: break;
    }
}

PF_Err AddParam(PF_ProgPtr effectRef, PF_ParamIndex index, PF_ParamDefPtr def)
{
    LockedHost host = HostFromRef(effectRef);
    if (!host || !def) return PF_Err_BAD_CALLBACK_PARAM;
    PF_ParamIndex next = static_cast<PF_ParamIndex>(host->params.size());
    // Parameters can only be appended: with 3 already defined, the effect may pass -1 or 3, and
    // any other index is refused.
    if (index != -1 && index != next) return PF_Err_INVALID_INDEX;
    if (host->faults.failAddParamAt == next) return host->faults.addParamError;
    // Works on a copy, so the effect's own record keeps its pointers and name unchanged.
    PF_ParamDef kept = *def;
    // Ends the name inside its array even if the effect filled every byte.
    kept.name[PF_MAX_PARAM_NAME_LEN] = 0;
    KeepTexts(*host, kept);
    host->params.push_back(kept);
    return PF_Err_NONE;
}

PF_Err RegisterUi(PF_ProgPtr effectRef, PF_CustomUIInfo* info)
{
    LockedHost host = HostFromRef(effectRef);
    if (!host || !info) return PF_Err_BAD_CALLBACK_PARAM;
    host->customUI = *info;
    return host->faults.registerUiError;
}

// Clears the dimensions along with the pointer, so a layer without data also reads as having no
// area.
void WithoutPixels(PF_ParamDef& param)
{
    param.u.ld.data = nullptr;
    param.u.ld.width = 0;
    param.u.ld.height = 0;
    param.u.ld.rowbytes = 0;
}

PF_Err CheckoutParam(PF_ProgPtr effectRef, PF_ParamIndex index, A_long whatTime, A_long timeStep, A_u_long timeScale,
                     PF_ParamDef* param)
{
    LockedHost host = HostFromRef(effectRef);
    if (!host || !param) return PF_Err_BAD_CALLBACK_PARAM;
    if (index < 0 || index >= static_cast<PF_ParamIndex>(host->params.size())) return PF_Err_INVALID_INDEX;
    CheckoutRequest request{index, whatTime, timeStep, timeScale};
    if (host->faults.refuseCheckout || (host->faults.refuseCheckoutOf && host->faults.refuseCheckoutOf(request)))
        return host->faults.checkoutError;
    *param = host->params[index];
    bool viaHook = false;
    const CheckoutHook* threadHook = ThreadCheckoutHook();
    // The fault wins over any hook. Parameters other than layers keep the value copied from the
    // host's definition on this path.
    if (host->faults.checkoutWithoutPixels || (!threadHook && !host->checkoutHook)) {
        if (param->param_type == PF_Param_LAYER) WithoutPixels(*param);
    } else {
        // A thread's own hook serves its own frame: its work (decoding, converting a layer)
        // need not wait for other render threads.
        const CheckoutHook& hook = threadHook ? *threadHook : host->checkoutHook;
        if (threadHook) host.lock.unlock();
        PF_Err err = hook(*host, request, *param);
        // The lock must be held again before the token counter, the checkout table and the ledger
        // are touched, and also on the error return.
        if (threadHook) host.lock.lock();
        // A refused checkout gets no token and no ledger entry, so the effect owes no check-in for
        // it.
        if (err) return err;
        viaHook = true;
    }
    // The token in the definition's spare field finds the checkout again at check-in, even when
    // the effect hands back a copy of the record.
    A_long token = host->nextCheckoutToken++;
    param->unused = token;
    host->checkouts[token] = HostCheckout{request, viaHook};
    host->ledger.checkouts++;
    return PF_Err_NONE;
}

// Accepts each token once: the entry is erased on success, so a second check-in of the same record
// finds nothing and is recorded as misuse.
PF_Err CheckinParam(PF_ProgPtr effectRef, PF_ParamDef* param)
{
    LockedHost host = HostFromRef(effectRef);
    if (!host || !param) return PF_Err_BAD_CALLBACK_PARAM;
    auto found = host->checkouts.find(param->unused);
    if (found == host->checkouts.end()) {
        LedgerMisuse(*host, "checkin_param was given a parameter record that is not checked out");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // Copied out first because erasing the entry invalidates the iterator.
    bool viaHook = found->second.viaHook;
    host->checkouts.erase(found);
    host->ledger.checkins++;
    // Runs for checkouts served by a thread's hook as well as by the host's own, so the check-in
    // hook must cope with records from both. Those answered without a hook have nothing to
    // release.
    if (viaHook && host->checkinHook) host->checkinHook(*host, *param);
    return PF_Err_NONE;
}

// Always answers no error, so the effect is never told to stop early.
PF_Err Abort(PF_ProgPtr) { return PF_Err_NONE; }
PF_Err Progress(PF_ProgPtr, A_long, A_long) { return PF_Err_NONE; }

}  // namespace

PF_InteractCallbacks HostInteractCallbacks()
{
    // Value-initialised, so a callback not assigned below would be null.
    PF_InteractCallbacks inter{};
    inter.checkout_param = CheckoutParam;
    inter.checkin_param = CheckinParam;
    inter.add_param = AddParam;
    inter.abort = Abort;
    inter.progress = Progress;
    inter.register_ui = RegisterUi;
    return inter;
}

}  // namespace hostapp
