// The frames a render covers, as command-line renderers take them: "12", "0-99", "0-99x10"
// (every 10th from 0) and comma-separated lists of these.
#pragma once
#include <string>
#include <vector>

namespace hostapp {

// The frames of the list in ascending order, each once. Throws std::invalid_argument naming the
// text and the expected form for a bad list, and the composition's frames 0..frameCount-1 for a
// frame outside them; nothing is expanded before every part is checked.
std::vector<int> ParseFrameList(const std::string& text, int frameCount);

}  // namespace hostapp
