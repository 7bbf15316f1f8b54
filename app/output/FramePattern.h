// Output names with a frame number in them.
#pragma once
#include <optional>
#include <string>
#include "app/project/SequencePattern.h"

namespace hostapp {

// An output pattern numbers its frames with a run of '#' (as many digits at least, zero
// padded) or with one printf-style %d, %Nd or %0Nd (%% for a percent sign). Empty for a
// name without a frame number. Throws std::invalid_argument naming any other use of %.
std::optional<SequencePattern> ParseOutputPattern(const std::string& text);
// The pattern's file name of a frame; a name without a frame number is returned as it is.
std::string FramePath(const std::string& pattern, int frame);

}  // namespace hostapp
