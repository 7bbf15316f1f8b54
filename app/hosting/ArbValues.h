// Arbitrary-data parameter values: host handles whose contents only the effect understands, so
// every operation on them is a PF_Cmd_ARBITRARY_CALLBACK to the effect. Each throws HostError
// naming the selector, the parameter and the error when the effect fails.
#pragma once
#include <string>
#include <vector>
#include "app/hosting/Host.h"

namespace hostapp {

// index is the arbitrary-data parameter's host index; its definition supplies the id and refcon.
PF_ArbitraryH NewArbValue(Host& host, PF_ParamIndex index);
PF_ArbitraryH CopyArbValue(Host& host, PF_ParamIndex index, PF_ArbitraryH source);
std::vector<A_u_char> FlattenArbValue(Host& host, PF_ParamIndex index, PF_ArbitraryH value);
// Null when the effect made nothing of the bytes (it may refuse a block of the wrong size).
PF_ArbitraryH UnflattenArbValue(Host& host, PF_ParamIndex index, const std::vector<A_u_char>& flat);
PF_ArbitraryH InterpArbValue(Host& host, PF_ParamIndex index, PF_ArbitraryH left, PF_ArbitraryH right,
                             PF_FpLong fraction);
A_long CompareArbValues(Host& host, PF_ParamIndex index, PF_ArbitraryH a, PF_ArbitraryH b);
std::string PrintArbValue(Host& host, PF_ParamIndex index, PF_ArbitraryH value);
void DisposeArbValue(Host& host, PF_ParamIndex index, PF_ArbitraryH value);

}  // namespace hostapp
