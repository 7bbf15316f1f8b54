// The error every host-side failure is reported with: a message naming the input and what was expected.
#pragma once
#include <stdexcept>

namespace hostapp {

struct HostError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace hostapp
