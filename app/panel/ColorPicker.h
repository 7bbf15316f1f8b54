// The host's colour picker ("PF AE App Suite" 1): a script or a caller answers it in advance;
// without an answer it is cancelled, as a user closing the dialog would.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>
#include "app/hosting/Host.h"

namespace hostapp {

typedef std::array<float, 3> PickedColor;  // red, green, blue

// One time the effect opened the picker.
struct PickerCall {
    std::string title;
    PickedColor sample{};
    std::optional<PickedColor> answer;  // none: cancelled
};

struct ColorPickerDesk {
    std::optional<PickedColor> answer;  // what the next picker answers; none: cancel
    std::vector<PickerCall> calls;
};

ColorPickerDesk& PickerDeskOf(Host& host);
void RegisterColorPickerSuite(Host& host);

}  // namespace hostapp
