// Runs one command's handler so that no exception crosses the entry point.
#pragma once
#include <utility>
#include "AE_Effect.h"

// A thrown host error code becomes the command's result; anything else, such as an
// allocation failure, becomes PF_Err_INTERNAL_STRUCT_DAMAGED.
template <typename Handler>
PF_Err RunGuarded(Handler&& handler) noexcept
{
    try {
        return std::forward<Handler>(handler)();
    } catch (A_long err) {
        return err;
    } catch (...) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
}
